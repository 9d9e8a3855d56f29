// Debian's firefox-esr for the browser test (tests/web/browser.py), driven
// through WebDriver BiDi by puppeteer-core: one JSON request a line on stdin,
// one JSON answer a line on stdout.
//   node firefox_bridge.mjs WIDTH HEIGHT PROFILE_DIR
// Sound goes to the sound server browser.py starts (PULSE_SERVER, a null
// sink); without one the browser has no output device at all.
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const [width, height, profile] = process.argv.slice(2, 5).map((a, i) => (i < 2 ? Number(a) : a));
const prefs = {
  'media.autoplay.default': 0,            // sound after a click, as a visitor's click gives it
  'full-screen-api.allow-trusted-requests-only': false,
  'full-screen-api.warning.timeout': 0,
  'browser.shell.checkDefaultBrowser': false,
};
const browser = await puppeteer.launch({
  browser: 'firefox', executablePath: process.env.HORIZON_FIREFOX || '/usr/bin/firefox-esr', headless: true,
  userDataDir: profile, extraPrefsFirefox: prefs, defaultViewport: { width, height },
});
const page = (await browser.pages())[0] || (await browser.newPage());
await page.setViewport({ width, height });
const consoleEntries = [];
page.on('console', (m) => consoleEntries.push({ level: m.type() === 'error' ? 'SEVERE' : m.type(), message: m.text() }));
page.on('pageerror', (e) => consoleEntries.push({ level: 'SEVERE', message: String(e) }));

const ops = {
  goto: ({ url }) => page.goto(url).then(() => null),
  // A script body with `arguments`, as selenium's execute_script takes it.
  js: ({ script, args }) => page.evaluate((s, a) => new Function(s).apply(null, a), script, args),
  click: ({ id }) => page.click('#' + id),
  down: ({ key }) => page.keyboard.down(key),
  up: ({ key }) => page.keyboard.up(key),
  screenshot: ({ path, id }) => (id ? page.$('#' + id).then((e) => e.screenshot({ path })) : page.screenshot({ path }))
    .then(() => null),
  console: () => consoleEntries.splice(0),
  close: () => browser.close().then(() => process.exit(0)),
};

for await (const line of readline.createInterface({ input: process.stdin })) {
  const request = JSON.parse(line);
  let answer;
  try {
    answer = { value: (await ops[request.op](request)) ?? null };
  } catch (e) {
    answer = { error: String(e && e.message ? e.message : e) };
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
}
await browser.close();
