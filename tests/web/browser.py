"""The page in a browser, for the browser test and the web measurements.

Serves a folder on 127.0.0.1 and opens it in one of three engines: Debian's
chromium (headless, chromium-driver and python3-selenium), firefox-esr
(headless, through WebDriver BiDi with puppeteer-core from npm:
firefox_bridge.mjs) and WebKitGTK (its MiniBrowser under Xvfb, through
webkit2gtk-driver and selenium). `missing(engine)` says why not when something
is missing.
"""
import atexit
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
FIREFOX = shutil.which("firefox-esr") or "/usr/bin/firefox-esr"
WEBKIT_DRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
HERE = os.path.dirname(os.path.abspath(__file__))
ENGINES = ["chromium", "firefox", "webkit"]


def _exit_on_signal(signum, frame):
    sys.exit(128 + signum)  # unwinds: the browser quits, the temporary folders go


def temp_folder(prefix):
    """A new temporary folder, removed when the program ends, also after a failed check, an error,
    SIGTERM or a hang-up."""
    for sig in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(sig) == signal.SIG_DFL:
            signal.signal(sig, _exit_on_signal)
    path = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, path, ignore_errors=True)
    return path


def missing(engine="chromium"):
    """What is missing to run the page in `engine`, or None."""
    need = {"chromium": [(CHROMIUM, "chromium"), (DRIVER, "chromium-driver")],
            "firefox": [(FIREFOX, "firefox-esr"), (os.path.join(HERE, "node_modules", "puppeteer-core"),
                                                   "puppeteer-core (npm ci --prefix tests/web)")],
            "webkit": [(WEBKIT_DRIVER, "webkit2gtk-driver"), (MINIBROWSER, "the MiniBrowser of libwebkit2gtk-4.1"),
                       ("/usr/bin/Xvfb", "xvfb")]}[engine]
    for path, name in need:
        if not os.path.exists(path):
            return name + " is not installed"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed"
    return None


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def open_page(root, engine="chromium", width=1000, height=1100, sound=True):
    """The page of `root` in a fresh browser of `engine`."""
    return {"chromium": Page, "firefox": FirefoxPage, "webkit": WebKitPage}[engine](root, width, height, sound)


class _Served:
    """What every engine shares: the folder served, and the page's own calls."""

    engine = None

    def serve(self, root):
        self.server = _Server(("127.0.0.1", 0), functools.partial(_QuietHandler, directory=root))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.console = []  # every console entry seen so far

    def stop_serving(self):
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def horizon(self, field):
        return self.js("return window.horizon && window.horizon[arguments[0]]", field)

    def wait(self, condition, timeout, what, poll=0.05):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(poll)
        raise TimeoutError("waited %.0f s for %s" % (timeout, what))

    def canvas(self, pixels=True):
        """What the canvas shows, taken at once: its size, the frame (log number) on it, the run's frame log
        from the start of that frame's part to that frame, and with `pixels` the canvas's pixels (RGBA)."""
        got = self.js("""
            const c = document.getElementById('screen'), log = horizon.log;
            let k = log.length - 1, s = '';
            while (k >= 0 && log[k].frame > horizon.shown) --k;
            let j = k;
            while (j > 0 && log[j - 1].part === log[k].part) --j;
            if (arguments[0]) {
                const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                for (let i = 0; i < px.length; i += 8192) s += String.fromCharCode.apply(null, px.subarray(i, i + 8192));
            }
            return {w: c.width, h: c.height, rgba: btoa(s), frame: horizon.shown, log: k < 0 ? [] : log.slice(j, k + 1)};
        """, pixels)
        got["rgba"] = base64.b64decode(got["rgba"])
        return got

    def drop_file(self, name, data):
        """Drops a file on the page, as a visitor dragging it from a file manager would."""
        self.js("""
            const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[0]));
            document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, name, base64.b64encode(data).decode())


class _Selenium(_Served):
    """Chromium and WebKitGTK: selenium's WebDriver."""

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, timeout=30, log=True):
        self.driver.get(self.url + ("?log-frames" if log else ""))
        self.wait(lambda: self.horizon("state") in ("ready", "failed"), timeout, "the page to load")

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def chord(self, keys):
        """Keys pressed in order and released in reverse, as fingers give a chord (one key: a short tap)."""
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        for k in keys:
            chain.key_down(k)
        for k in reversed(keys):
            chain.key_up(k)
        chain.perform()

    def tap(self, key):
        """A short tap (press and release at once), as a quick finger gives it."""
        self.chord([key])

    def choose_file(self, path):
        self.driver.find_element("id", "song-file").send_keys(path)

    def screenshot(self, path, element_id=None):
        if element_id:
            self.driver.find_element("id", element_id).screenshot(path)
        else:
            self.driver.save_screenshot(path)


class Page(_Selenium):
    """The page of `root`, opened in a fresh headless chromium."""

    engine = "chromium"

    def __init__(self, root, width=1000, height=1100, sound=True):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.serve(root)
        self.profile = temp_folder("horizon-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)]:
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        options.add_argument("--disable-dev-shm-usage")  # containers' /dev/shm is often too small
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.stop_serving()
            shutil.rmtree(self.profile, ignore_errors=True)

    def console_entries(self):
        self.console += self.driver.get_log("browser")
        return self.console


class _Xvfb:
    """A private X server for a browser that needs a display."""

    def __init__(self, width, height):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                                         "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class _NullSink:
    """A private sound server (pulseaudio) with one null sink: sound is played into nothing, at the sink's pace,
    and can be recorded from its monitor."""

    def __init__(self, folder):
        socket = os.path.join(folder, "pulse.socket")
        self.server = "unix:" + socket
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n", "--use-pid-file=no",
             "--load=module-null-sink sink_name=horizon",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket],
            env=dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while not os.path.exists(socket) and time.monotonic() < end:
            time.sleep(0.05)

    def record(self, seconds):
        """What was played for `seconds`, from the sink's monitor: 16-bit stereo at 44100 Hz."""
        rec = subprocess.Popen(["parec", "--device=horizon.monitor", "--raw", "--format=s16le", "--rate=44100",
                                "--channels=2", "--latency-msec=20"], stdout=subprocess.PIPE,
                               env=dict(os.environ, PULSE_SERVER=self.server))
        time.sleep(seconds)
        rec.terminate()
        return rec.communicate()[0]

    def close(self):
        self.process.terminate()
        self.process.wait()


class WebKitPage(_Selenium):
    """The page in WebKitGTK's MiniBrowser on a private Xvfb, through WebKitWebDriver."""

    engine = "webkit"

    def __init__(self, root, width=1000, height=1100, sound=True):
        from selenium import webdriver

        self.serve(root)
        self.folder = temp_folder("horizon-webkit-")
        self.xvfb = _Xvfb(max(width, 1280), max(height, 1024) + 100)
        self.sink = _NullSink(self.folder) if sound else None
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        # The driver and its browser take the display and the sound server from here.
        saved = {k: os.environ.get(k) for k in ("DISPLAY", "PULSE_SERVER")}
        os.environ["DISPLAY"] = self.xvfb.display
        if self.sink:
            os.environ["PULSE_SERVER"] = self.sink.server
        try:
            self.driver = webdriver.WebKitGTK(executable_path=WEBKIT_DRIVER, options=options)
            self.driver.set_window_size(width, height)
        except Exception:
            self.close_helpers()
            raise
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v

    def close_helpers(self):
        self.stop_serving()
        self.xvfb.close()
        if self.sink:
            self.sink.close()

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.close_helpers()

    def record(self, seconds):
        """What the browser really played for `seconds` (None without a sound server)."""
        return self.sink.record(seconds) if self.sink else None

    def console_entries(self):
        return self.console  # WebKitWebDriver gives no console log


class FirefoxPage(_Served):
    """The page in a headless firefox-esr, through firefox_bridge.mjs (puppeteer-core, WebDriver BiDi)."""

    engine = "firefox"
    KEYS = {"\ue00c": "Escape", "\ue004": "Tab", "\ue007": "NumpadEnter", "\ue006": "Enter", "\ue00a": "Alt"}

    def __init__(self, root, width=1000, height=1100, sound=True):
        self.serve(root)
        self.profile = temp_folder("horizon-firefox-")
        env = dict(os.environ, MOZ_HEADLESS="1")
        self.sink = _NullSink(self.profile) if sound else None
        if self.sink:
            env["PULSE_SERVER"] = self.sink.server
        args = ["node", os.path.join(HERE, "firefox_bridge.mjs"), str(width), str(height), self.profile]
        self.bridge = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True,
                                       cwd=HERE)

    def call(self, op, **request):
        request["op"] = op
        self.bridge.stdin.write(json.dumps(request) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError("firefox_bridge.mjs ended (exit code %s)" % self.bridge.wait())
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("firefox: %s: %s" % (op, answer["error"]))
        return answer["value"]

    def close(self):
        try:
            if self.bridge.poll() is None:
                try:
                    self.call("close")
                except RuntimeError:
                    pass
            self.bridge.wait(timeout=20)
        finally:
            if self.sink:
                self.sink.close()
            self.stop_serving()
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.call("js", script=script, args=list(args))

    def open(self, timeout=30, log=True):
        self.call("goto", url=self.url + ("?log-frames" if log else ""))
        self.wait(lambda: self.horizon("state") in ("ready", "failed"), timeout, "the page to load")

    def click(self, element_id):
        self.call("click", id=element_id)

    def chord(self, keys):
        for k in keys:
            self.call("down", key=self.KEYS.get(k, k))
        for k in reversed(keys):
            self.call("up", key=self.KEYS.get(k, k))

    def tap(self, key):
        self.chord([key])

    def console_entries(self):
        self.console += self.call("console")
        return self.console

    def screenshot(self, path, element_id=None):
        self.call("screenshot", path=path, id=element_id)

    def record(self, seconds):
        """What the browser really played for `seconds` (None without a sound server)."""
        return self.sink.record(seconds) if self.sink else None
