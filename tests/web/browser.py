"""The page in a headless chromium, for the browser test and the web measurements.

Serves a folder on 127.0.0.1 and drives Debian's chromium through
chromium-driver (python3-selenium). `Page.available()` says why not when
something is missing.
"""
import atexit
import base64
import functools
import http.server
import os
import shutil
import socketserver
import tempfile
import threading
import time

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def temp_folder(prefix):
    """A new temporary folder, removed when the program ends, also after a failed check or an error."""
    path = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, path, ignore_errors=True)
    return path


def missing():
    """What is missing to run the page in a browser, or None."""
    if not os.path.exists(CHROMIUM):
        return "chromium is not installed"
    if not os.path.exists(DRIVER):
        return "chromium-driver is not installed"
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


class Page:
    """The page of `root`, opened in a fresh headless chromium."""

    def __init__(self, root, width=1000, height=1100):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.server = _Server(("127.0.0.1", 0), functools.partial(_QuietHandler, directory=root))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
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
        self.console = []  # every console entry seen so far

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.shutdown()
            self.server.server_close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def horizon(self, field):
        return self.js("return window.horizon && window.horizon[arguments[0]]", field)

    def open(self, timeout=30):
        self.driver.get(self.url)
        self.wait(lambda: self.horizon("state") in ("ready", "failed"), timeout, "the page to load")

    def wait(self, condition, timeout, what, poll=0.05):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(poll)
        raise TimeoutError("waited %.0f s for %s" % (timeout, what))

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def tap(self, key):
        """A short tap (press and release at once), as a quick finger gives it."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).key_down(key).key_up(key).perform()

    def console_entries(self):
        self.console += self.driver.get_log("browser")
        return self.console

    def canvas(self):
        """The canvas's pixels (RGBA), its size, the frame it shows and the run's frame log, taken at once."""
        got = self.js("""
            const c = document.getElementById('screen');
            const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < px.length; i += 8192) s += String.fromCharCode.apply(null, px.subarray(i, i + 8192));
            return {w: c.width, h: c.height, rgba: btoa(s), frame: horizon.shown, log: horizon.log};
        """)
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

    def screenshot(self, path):
        self.driver.save_screenshot(path)
