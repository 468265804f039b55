#!/usr/bin/env python3
"""End-to-end checks of the real `velmora` binary on a private Xvfb display.

usage: e2e.py BINARY SCENARIO [SCENARIO...]

Scenarios:
  first-page     the web client renders from the app origin, which is a secure origin whose
                 fetch to a loopback service passes CORS (driven through WebKitWebDriver)
  window         title, size, centring and minimum size of the main window (xdotool, xprop)
  local-storage  a value stored in one run is read in the next; ending the WebDriver session
                 closes the last window and the process ends with status 0
  tray           the tray menu under a real XEmbed tray (trayer): Hide, Show, then Quit ends
                 the process with status 0
  no-display     without a display the app fails at start-up with a readable report and a
                 non-zero status
  bridge         the page bridge of the main window under a window manager (openbox): theme and
                 full screen reach the native window (xprop), the capability refuses what it
                 does not grant, event payloads arrive intact, and a remote frame inside the
                 app's page has no way to the host
  theme-sync     switching the web client's colour theme (the stored choice, as the theme
                 setting does) switches the native window's theme through HostThemeSync
  sign-in-window open_oauth_webview on a remote page served here: a 500 x 700 window titled as
                 asked, no bridge on the remote page, provider navigations load, the redirect to
                 the prefix is reported with its whole URL and never loaded, the label is taken
                 while the window is open, and a malformed address opens nothing
  google-sign-in the "Sign in with Google" button against velmora-server's stand-in provider,
                 with a desktop's default web browser played by a script: a cancelled consent
                 and an answer with a forged state sign nobody in and leave the button usable;
                 an abandoned consent is given up with "Cancel"; "Continue" in a browser that
                 keeps its launcher waiting, while the abandoned wait still holds the port,
                 signs a new person up and lands on /onboarding (needs the service
                 binary in VELMORA_SERVER and port 8787 free, the app's built-in service address)
  apple-sign-in  the "Sign in with Apple" button: the host's sign-in window shows the service's
                 stand-in page, typed into with xdotool; closing the window, or "Cancel" in it,
                 leaves the button usable with nothing shown; "Continue" signs a new person up
                 and lands on /onboarding (same needs as google-sign-in)
  tray-timer     under a real XEmbed tray, with velmora-server and a signed-in account: a timer
                 started on the track screen shows in the tray icon's title; a recent activity
                 chosen from the tray menu switches the timer on the screen and on the service;
                 idleness from the stand-in idle source (--fake-idle-file) brings up the time
                 away dialog, and "Discard" removes the time away from the service (same needs
                 as google-sign-in)
  main-window-stays
                 the main window keeps the app: a navigation to a file or another site that
                 nobody clicked is refused, a clicked link to another site goes to the default
                 browser

Every process started here runs in its own process group and is killed at the end; all files
live in one temporary folder that is removed afterwards. Standard library only.
"""

import base64
import calendar
import http.server
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

SCREEN_WIDTH, SCREEN_HEIGHT = 1600, 1000
APP_ORIGIN = "velmora://localhost/"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout, interval=0.1):
    """Calls probe until it returns something truthy; fails with `what` after timeout seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the thing waited for may not exist yet
            last_error = error
        time.sleep(interval)
    detail = f" (last error: {last_error})" if last_error else ""
    raise Failure(f"timed out after {timeout} s waiting for {what}{detail}")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Desktop:
    """A temporary home, an Xvfb display and the processes started on it."""

    def __init__(self, binary):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="velmora-e2e-")
        self.processes = []
        self.env = dict(os.environ)
        for name, folder in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                             ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.root, folder)
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        # The accessibility bus is not needed and would start more daemons per run.
        self.env["NO_AT_BRIDGE"] = "1"
        self.env.pop("WAYLAND_DISPLAY", None)
        self.display = self._start_xvfb()
        self.env["DISPLAY"] = self.display

    def log_path(self, name):
        return os.path.join(self.root, name + ".log")

    def start(self, name, argv, **kwargs):
        log = open(self.log_path(name), "ab")
        process = subprocess.Popen(argv, env=self.env, stdout=kwargs.pop("stdout", log),
                                   stderr=log, stdin=subprocess.DEVNULL, start_new_session=True,
                                   **kwargs)
        process.name = name
        self.processes.append(process)
        return process

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb did not report a display: " + self.tail("xvfb"))
        return ":" + number.decode().strip()

    def run(self, argv, timeout=20):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        return result

    def tail(self, name, lines=30):
        try:
            with open(self.log_path(name), "rb") as log:
                text = log.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return "(no log)"
        return "\n".join(text.splitlines()[-lines:])

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(timeout=5)
        shutil.rmtree(self.root, ignore_errors=True)


# --- WebKitWebDriver over its HTTP API -------------------------------------------------------


class WebDriver:
    def __init__(self, desktop):
        self.desktop = desktop
        self.port = free_port()
        self.process = desktop.start("webdriver", ["WebKitWebDriver", f"--port={self.port}"])
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for("WebKitWebDriver to listen",
                 lambda: self.request("GET", "/status").get("value", {}).get("ready"), 20)
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}")
        except urllib.error.HTTPError as error:
            raise Failure(f"WebDriver {method} {path} failed: {error.read().decode()}")

    def new_session(self, *app_args):
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": self.desktop.binary, "args": ["--automation", *app_args]}}}}
        answer = self.request("POST", "/session", capabilities)
        self.session = answer["value"]["sessionId"]

    def execute(self, script, *args):
        answer = self.request("POST", f"/session/{self.session}/execute/sync",
                              {"script": script, "args": list(args)})
        return answer["value"]

    def execute_async(self, script, *args):
        answer = self.request("POST", f"/session/{self.session}/execute/async",
                              {"script": script, "args": list(args)})
        return answer["value"]

    def refresh(self):
        self.request("POST", f"/session/{self.session}/refresh", {})

    def save_screenshot(self, name):
        """Keeps a picture of the page in VELMORA_E2E_SHOTS, when that folder is given."""
        folder = os.environ.get("VELMORA_E2E_SHOTS")
        if not folder:
            return
        picture = self.request("GET", f"/session/{self.session}/screenshot")["value"]
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(base64.b64decode(picture))

    def end_session(self):
        self.request("DELETE", f"/session/{self.session}")
        self.session = None

    def app_pids(self):
        """The velmora processes the driver started."""
        result = subprocess.run(["pgrep", "-P", str(self.process.pid)], capture_output=True,
                                text=True)
        return [int(pid) for pid in result.stdout.split()]


def wait_for_app_page(driver):
    """Waits until the web client shows something in #root; returns what the page reports.

    "/" renders an empty frame while the session restore decides where to go, so a page only
    counts once it has visible text."""
    probe = """
      const root = document.getElementById('root');
      return {ready: document.readyState, title: document.title, href: location.href,
              path: location.pathname, rendered: root ? root.childElementCount : 0,
              secure: window.isSecureContext, text: document.body ? document.body.innerText : ''};
    """
    return wait_for("the web client to render",
                    lambda: (lambda page: page if page["ready"] == "complete" and
                             page["rendered"] > 0 and page["text"].strip() else None)(driver.execute(probe)), 45,
                    interval=0.25)


def wait_for_exit(pid, timeout):
    """Waits for a process that is not our child to go away."""
    wait_for(f"process {pid} to end", lambda: not os.path.exists(f"/proc/{pid}") or
             open(f"/proc/{pid}/stat").read().split(")")[-1].split()[0] == "Z", timeout)


# --- a loopback service that answers CORS requests -------------------------------------------


class CorsService:
    def __init__(self):
        self.seen = []
        seen = self.seen

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _allow(self):
                self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
                self.send_header("Access-Control-Allow-Headers", "X-Client-Type")
                self.send_header("Access-Control-Allow-Methods", "GET")

            def do_OPTIONS(self):
                seen.append(("OPTIONS", self.headers.get("Origin")))
                self.send_response(204)
                self._allow()
                self.end_headers()

            def do_GET(self):
                seen.append(("GET", self.headers.get("Origin")))
                body = json.dumps({"pong": True}).encode()
                self.send_response(200)
                self._allow()
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# --- remote pages: a stand-in for a provider's site --------------------------------------------


class RemotePages:
    """Serves pages on 127.0.0.1 that play a remote site; records every request path and the
    reports the pages post to /report."""

    def __init__(self, pages):
        self.paths = []
        self.reports = []
        paths, reports = self.paths, self.reports

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                paths.append(self.path)
                route = self.path.split("?")[0]
                page = pages.get(route)
                if page is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                if isinstance(page, tuple):  # ("redirect", location)
                    self.send_response(302)
                    self.send_header("Location", page[1])
                    self.end_headers()
                    return
                body = page.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                reports.append(json.loads(self.rfile.read(length) or b"null"))
                self.send_response(204)
                self.end_headers()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# What a remote page can try in order to reach the host; it posts what it found to /report.
PROBE_SCRIPT = """
<script>
  const found = {where: location.pathname};
  found.bridge = typeof window.__HOST_BRIDGE__;
  found.channel = typeof (window.webkit && window.webkit.messageHandlers &&
                          window.webkit.messageHandlers.velmora);
  try { found.top = typeof window.top.__HOST_BRIDGE__; } catch (e) { found.top = 'blocked'; }
  try {
    document.dispatchEvent(new CustomEvent('velmora-bridge:call', {detail: JSON.stringify(
        {id: 1, cmd: 'start_oauth_server', args: {}})}));
    if (window.top !== window) {
      window.top.document.dispatchEvent(new CustomEvent('velmora-bridge:call', {detail:
          JSON.stringify({id: 2, cmd: 'start_oauth_server', args: {}})}));
    }
    found.dispatch = 'sent';
  } catch (e) { found.dispatch = 'blocked'; }
  const report = fetch('/report', {method: 'POST', body: JSON.stringify(found)});
</script>
"""

NO_WAY_TO_THE_HOST = {"bridge": "undefined", "channel": "undefined"}


def port_is_listening(port):
    with socket.socket() as probe:
        probe.settimeout(1)
        return probe.connect_ex(("127.0.0.1", port)) == 0


# Calls a bridge operation from the page; answers {"ok", "value"} or {"ok", "error", "type"}.
INVOKE_SCRIPT = """
  const done = arguments[arguments.length - 1];
  window.__HOST_BRIDGE__.invoke(arguments[0], arguments[1]).then(
      (value) => done({ok: true, value: value === undefined ? null : value}),
      (error) => done({ok: false, error: error, type: typeof error}));
"""


def invoke(driver, command, args):
    return driver.execute_async(INVOKE_SCRIPT, command, args)


# --- X11 helpers -----------------------------------------------------------------------------


def visible_windows(desktop, *query):
    result = desktop.run(["xdotool", "search", "--onlyvisible", *query])
    return [int(w) for w in result.stdout.split()]


def geometry(desktop, window):
    text = desktop.run(["xdotool", "getwindowgeometry", str(window)]).stdout
    position = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    check(position and size, f"cannot read the geometry of window {window}: {text!r}")
    return (int(position[1]), int(position[2]), int(size[1]), int(size[2]))


def main_windows(desktop):
    # xdotool matches names without regard to case, and the tray icon's window is "velmora":
    # the title is compared here.
    return [window for window in visible_windows(desktop, "--classname", "^velmora$")
            if desktop.run(["xdotool", "getwindowname", str(window)]).stdout.strip() == "Velmora"]


def main_window(desktop, timeout=30):
    windows = wait_for("a visible window titled Velmora", lambda: main_windows(desktop), timeout)
    check(len(windows) == 1, f"expected one main window, found {windows}")
    return windows[0]


def window_property(desktop, window, name):
    return desktop.run(["xprop", "-id", str(window), name]).stdout.strip()


def start_window_manager(desktop):
    """openbox, for what only a window manager does (full screen); waits until it runs."""
    desktop.start("openbox", ["openbox", "--sm-disable"])
    wait_for("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in desktop.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, 20)


def start_app(desktop, *args):
    """Starts the app itself (not through WebDriver) and waits for its first page."""
    app = desktop.start("velmora", [desktop.binary, "--report-first-load", *args],
                        stdout=subprocess.PIPE)
    lines = []
    threading.Thread(target=lambda: lines.extend(app.stdout), daemon=True).start()
    wait_for("the first page to load", lambda: lines or app.poll() is not None, 45)
    check(lines, f"the app ended with status {app.poll()} before its first page loaded")
    line = lines[0].decode()
    check(line.startswith("velmora: first page loaded"), f"unexpected output {line!r}")
    check(f"url={APP_ORIGIN}" in line, f"the main window did not open the app origin: {line!r}")
    return app


# --- scenarios -------------------------------------------------------------------------------


def scenario_first_page(desktop):
    service = CorsService()
    driver = WebDriver(desktop)
    try:
        driver.new_session()
        page = wait_for_app_page(driver)
        check(page["title"] == "Velmora", f"document.title is {page['title']!r}")
        check(page["href"].startswith(APP_ORIGIN), f"the page is not on the app origin: {page}")
        check(page["path"] == "/signin", f"a fresh profile should land on /signin: {page}")
        check(page["secure"] is True, "the app origin is not a secure context")
        check(page["text"].strip(), "the page shows no text")
        answer = driver.execute_async("""
          const done = arguments[arguments.length - 1];
          fetch(arguments[0], {headers: {'X-Client-Type': 'linux'}})
            .then(r => r.json()).then(body => done({ok: true, body}))
            .catch(e => done({ok: false, error: String(e)}));
        """, f"http://127.0.0.1:{service.port}/ping")
        check(answer.get("ok") and answer["body"] == {"pong": True},
              f"fetch to the loopback service failed: {answer}")
        check(("OPTIONS", "velmora://localhost") in service.seen,
              f"no CORS preflight from velmora://localhost: {service.seen}")
        check(("GET", "velmora://localhost") in service.seen, f"requests seen: {service.seen}")
        # Unknown paths of the origin fall back to the landing document, not an error page.
        status = driver.execute_async("""
          const done = arguments[arguments.length - 1];
          fetch('/no/such/page').then(r => r.text().then(t => done([r.status, t.length])))
            .catch(e => done([0, String(e)]));
        """)
        check(status[0] == 200 and status[1] > 0, f"fallback document not served: {status}")
        # The first document is handed to the webview from memory; a reload fetches it through
        # the app scheme and must land on the same origin, with the bridge, as a new document.
        driver.execute("window.__beforeReload = true; location.reload();")
        wait_for("the reloaded document",
                 lambda: driver.execute("return window.__beforeReload === undefined;"), 30)
        page = wait_for_app_page(driver)
        check(page["href"].startswith(APP_ORIGIN) and page["secure"] is True,
              f"the reloaded page is not the app's: {page}")
        check(driver.execute("return typeof window.__HOST_BRIDGE__;") == "object",
              "the reloaded page has no bridge")
    finally:
        service.close()


def scenario_window(desktop):
    app = start_app(desktop)
    window = main_window(desktop)
    x, y, width, height = geometry(desktop, window)
    check((width, height) == (1200, 800), f"main window is {width}x{height}, not 1200x800")
    check((x, y) == ((SCREEN_WIDTH - 1200) // 2, (SCREEN_HEIGHT - 800) // 2),
          f"main window at {x},{y} is not centred on {SCREEN_WIDTH}x{SCREEN_HEIGHT}")
    hints = desktop.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]).stdout
    check("minimum size: 800 by 600" in hints, f"no 800x600 minimum size hint: {hints!r}")
    check(app.poll() is None, "the app ended on its own")


def scenario_local_storage(desktop):
    value = "stored-" + secrets.token_hex(8)
    driver = WebDriver(desktop)

    driver.new_session()
    wait_for_app_page(driver)
    pids = driver.app_pids()
    check(pids, "cannot find the app process started by WebKitWebDriver")
    driver.execute("localStorage.setItem('velmora-e2e', arguments[0]);", value)
    # Ending the session closes the only window: the application ends on its own.
    driver.end_session()
    for pid in pids:
        wait_for_exit(pid, 20)

    driver.new_session()
    wait_for_app_page(driver)
    stored = driver.execute("return localStorage.getItem('velmora-e2e');")
    check(stored == value, f"local storage lost across runs: {stored!r} instead of {value!r}")
    driver.end_session()
    profile = os.path.join(desktop.env["XDG_DATA_HOME"], "app.velmora.desktop")
    check(os.path.isdir(profile), f"no webview profile in {profile}")


def tray_menu_choose(desktop, icon, index, label):
    """Left-clicks the tray icon, then the menu's item at index (0 show, 1 hide, 2 quit)."""
    before = set(visible_windows(desktop, "--classname", "^velmora$"))
    desktop.run(["xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "1"])

    def menu():
        for window in set(visible_windows(desktop, "--classname", "^velmora$")) - before:
            x, y, width, height = geometry(desktop, window)
            if 40 <= height <= 200 and width <= 400:
                return (x, y, width, height)
        return None

    x, y, width, height = wait_for(f"the tray menu (to choose {label})", menu, 10)
    # Three items of equal height fill the menu.
    desktop.run(["xdotool", "mousemove", str(x + width // 2),
                 str(y + height * (2 * index + 1) // 6), "click", "1"])
    wait_for("the tray menu to close", lambda: menu() is None, 10)


def scenario_tray(desktop):
    desktop.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype",
                             "pixel", "--width", "64", "--heighttype", "pixel", "--height", "32",
                             "--SetDockType", "true"])
    wait_for("the tray panel", lambda: visible_windows(desktop, "--classname", "^panel$"), 10)
    app = start_app(desktop)
    main = main_window(desktop)
    icon = wait_for("the tray icon in the tray",
                    lambda: visible_windows(desktop, "--classname", "^app.velmora.desktop$"), 20)[0]

    tray_menu_choose(desktop, icon, 1, "Hide")
    wait_for("Hide to hide the main window",
             lambda: main not in main_windows(desktop), 10)
    check(app.poll() is None, "hiding the main window ended the application")

    tray_menu_choose(desktop, icon, 0, "Show")
    wait_for("Show to show the main window again",
             lambda: main in main_windows(desktop), 10)

    tray_menu_choose(desktop, icon, 2, "Quit")
    try:
        status = app.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure("Quit did not end the application")
    check(status == 0, f"Quit ended the application with status {status}")


def scenario_no_display(desktop):
    env = {name: value for name, value in desktop.env.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([desktop.binary], env=env, capture_output=True, text=True, timeout=30)
    check(result.returncode != 0, "the app started without a display")
    # Notes about the instance or the service may come first; the failure must be said plainly.
    failure = [line for line in result.stderr.splitlines()
               if line.startswith("velmora: start-up failed: cannot start the desktop platform:")]
    check(len(failure) == 1 and "DISPLAY" in failure[0], f"unexpected report: {result.stderr!r}")


def scenario_bridge(desktop):
    start_window_manager(desktop)
    remote = RemotePages({"/frame": "<html><body>remote frame" + PROBE_SCRIPT + "</body></html>"})
    driver = WebDriver(desktop)
    try:
        driver.new_session()
        wait_for_app_page(driver)
        window = main_window(desktop)
        page = driver.execute("""return {label: window.__HOST_BRIDGE__ && window.__HOST_BRIDGE__.label,
            channel: typeof (window.webkit && window.webkit.messageHandlers &&
                             window.webkit.messageHandlers.velmora)};""")
        # Even the app's own scripts have only the bridge object, not the channel behind it.
        check(page == {"label": "main", "channel": "undefined"}, f"bridge on the page: {page}")

        # GTK marks the native window's theme variant: "dark", or empty for the light theme.
        for value in ("dark", "light"):
            answer = invoke(driver, "plugin:window|set_theme", {"label": "main", "value": value})
            check(answer == {"ok": True, "value": None}, f"set_theme {value}: {answer}")
            wait_for(f"the native window to take the {value} theme",
                     lambda: native_theme_is_dark(desktop, window) == (value == "dark"), 10)

        for value in (True, False):
            answer = invoke(driver, "plugin:window|set_fullscreen",
                            {"label": "main", "value": value})
            check(answer == {"ok": True, "value": None}, f"set_fullscreen {value}: {answer}")
            wait_for(f"full screen to be {'on' if value else 'off'}", lambda: value == (
                "_NET_WM_STATE_FULLSCREEN" in window_property(desktop, window, "_NET_WM_STATE")),
                10)
            if value:
                wait_for("the window to cover the screen", lambda: geometry(desktop, window)[2:]
                         == (SCREEN_WIDTH, SCREEN_HEIGHT), 10)

        answer = invoke(driver, "plugin:window|set_size",
                        {"label": "main", "value": {"Logical": {"width": 10, "height": 10}}})
        check(answer == {"ok": False, "type": "string",
                         "error": '"plugin:window|set_size" is not allowed in the window "main"'},
              f"a call beyond the capability was not refused: {answer}")

        # An event payload built to break out of any script it might be spliced into.
        payload = "\u2028</script><script>window.pwned=1</script>'\"); window.pwned = 2; //${x}"
        received = driver.execute_async("""
          const done = arguments[arguments.length - 1];
          const bridge = window.__HOST_BRIDGE__;
          const handler = bridge.transformCallback((message) => done(
              {event: message.event, payload: message.payload, pwned: window.pwned === undefined}));
          bridge.invoke('plugin:event|listen', {event: 'e2e-check', target: {kind: 'Any'}, handler})
            .then(() => bridge.invoke('plugin:event|emit', {event: 'e2e-check', payload: arguments[0]}))
            .catch((error) => done({error}));
        """, payload)
        check(received == {"event": "e2e-check", "payload": payload, "pwned": True},
              f"the event did not arrive intact: {received!r}")

        # A remote frame inside the app's page: no bridge, no channel, no way through the top.
        driver.execute("""const frame = document.createElement('iframe');
                          frame.src = arguments[0]; document.body.appendChild(frame);""",
                       remote.base + "/frame")
        report = wait_for("the remote frame's report", lambda: remote.reports, 20)[0]
        check(report == {"where": "/frame", "bridge": "undefined", "channel": "undefined",
                         "top": "blocked", "dispatch": "blocked"},
              f"the remote frame reached something: {report}")
        time.sleep(0.5)
        check(not port_is_listening(21849), "a remote frame started the sign-in listener")
    finally:
        remote.close()


def native_theme_is_dark(desktop, window):
    return '"dark"' in window_property(desktop, window, "_GTK_THEME_VARIANT")


def scenario_theme_sync(desktop):
    driver = WebDriver(desktop)
    driver.new_session()
    wait_for_app_page(driver)
    window = main_window(desktop)
    for choice in ("dark", "light", "dark"):
        driver.execute("localStorage.setItem('theme', arguments[0]);", choice)
        driver.refresh()
        wait_for_app_page(driver)
        wait_for(f"the native window to follow the {choice} theme",
                 lambda: native_theme_is_dark(desktop, window) == (choice == "dark"), 10)


def scenario_sign_in_window(desktop):
    remote = RemotePages({
        "/auth": "<html><body>provider" + PROBE_SCRIPT +
                 "<script>report.then(() => location.assign('/step?x=1'));</script></body></html>",
        "/step": "<html><body>step<script>location.assign('/redirect')</script></body></html>",
        "/redirect": ("redirect", "/done?code=c.0-1&state=st%22ate"),
        "/done": "<html><body>the redirect target must never load</body></html>",
    })
    driver = WebDriver(desktop)
    try:
        driver.new_session()
        wait_for_app_page(driver)
        main = main_window(desktop)
        args = {"url": remote.base + "/auth", "redirectPrefix": remote.base + "/done",
                "label": "apple-auth", "title": "Sign in with Apple"}
        subscribed = driver.execute_async("""
          const done = arguments[arguments.length - 1];
          const bridge = window.__HOST_BRIDGE__;
          window.received = [];
          const handler = bridge.transformCallback((message) => window.received.push(message.payload));
          bridge.invoke('plugin:event|listen',
                        {event: 'oauth-webview-callback', target: {kind: 'Any'}, handler})
            .then((id) => done(id), (error) => done({error}));
        """)
        check(isinstance(subscribed, int), f"cannot listen to the sign-in event: {subscribed}")

        def sign_in_windows():
            return visible_windows(desktop, "--name", "^Sign in with Apple$")

        answer = invoke(driver, "open_oauth_webview", dict(args, url="auth/authorize?x=1"))
        check(answer == {"ok": False, "type": "string", "error": '"auth/authorize?x=1" is not an '
                         'absolute URL: it has no scheme such as "https:"'},
              f"a relative address was not refused: {answer}")

        answer = invoke(driver, "open_oauth_webview", args)
        check(answer == {"ok": True, "value": None}, f"open_oauth_webview failed: {answer}")
        window = wait_for("the sign-in window", sign_in_windows, 20)[0]
        check(geometry(desktop, window)[2:] == (500, 700),
              f"the sign-in window is {geometry(desktop, window)[2:]}, not 500 x 700")

        again = invoke(driver, "open_oauth_webview", dict(args, url=remote.base + "/auth?again"))
        check(again == {"ok": False, "type": "string",
                        "error": 'a window labelled "apple-auth" already exists'},
              f"a second window with the same label: {again}")

        redirect = remote.base + "/done?code=c.0-1&state=st%22ate"
        received = wait_for("the redirect to be reported", lambda: driver.execute(
            "return window.received.length ? window.received : null;"), 30)
        check(received == [redirect], f"reported {received}, expected [{redirect!r}]")
        wait_for("the sign-in window to close", lambda: not sign_in_windows(), 10)
        check(main in main_windows(desktop), "the main window went away")

        report = wait_for("the remote page's report", lambda: remote.reports, 5)[0]
        check({key: report.get(key) for key in NO_WAY_TO_THE_HOST} == NO_WAY_TO_THE_HOST,
              f"the remote sign-in page reached something: {report}")
        check(not port_is_listening(21849), "a remote page started the sign-in listener")
        visited = [path.split("?")[0] for path in remote.paths]
        check(visited[:3] == ["/auth", "/step", "/redirect"] and "/done" not in visited,
              f"pages the sign-in window requested: {remote.paths}")

        # The label is free again; a page whose very first address matches ends at once.
        answer = invoke(driver, "open_oauth_webview", dict(args, url=remote.base + "/done?code=2"))
        check(answer == {"ok": True, "value": None}, f"reopening failed: {answer}")
        wait_for("the second report", lambda: len(driver.execute(
            "return window.received;")) == 2, 20)
        wait_for("the second sign-in window to close", lambda: not sign_in_windows(), 10)
        check("/done" not in [path.split("?")[0] for path in remote.paths],
              f"the redirect target was loaded: {remote.paths}")
    finally:
        remote.close()


# --- Google sign-in through the default browser ------------------------------------------------

# Plays the user's browser: opens the stand-in's consent page, then answers it as MODE_FILE says
# ("continue", "cancel", "forge", which continues but swaps the state, or "abandon", which never
# answers), and follows the provider's redirect to the app's loopback receiver, as a browser
# would. "record" only writes the address down.
FAKE_BROWSER = r"""#!/usr/bin/env python3
import os, sys, urllib.error, urllib.parse, urllib.request
mode = open(sys.argv[1]).read().strip()
# Most browsers return to their launcher at once; "continue-foreground" plays one that keeps
# its launcher waiting until it is done, as xdg-open does on some desktops.
if mode != "continue-foreground":
    if os.fork():
        sys.exit(0)
    os.setsid()
url = sys.argv[2]
with open(sys.argv[1] + ".log", "a") as log:
    log.write(url + "\n")
if mode == "record":
    sys.exit(0)
urllib.request.urlopen(url, timeout=10).read()
# The person closes the tab without answering the consent.
if mode == "abandon":
    sys.exit(0)
parts = urllib.parse.urlsplit(url)
fields = dict(urllib.parse.parse_qsl(parts.query))
fields.update(email="ada@example.test", name="Ada Lovelace",
              action="cancel" if mode == "cancel" else "continue")
class Stop(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None
opener = urllib.request.build_opener(Stop)
try:
    opener.open(urllib.request.Request(parts._replace(query="").geturl(),
                data=urllib.parse.urlencode(fields).encode()), timeout=10)
    sys.exit("the consent page did not redirect")
except urllib.error.HTTPError as answer:
    location = answer.headers["Location"]
if mode == "forge":
    back = urllib.parse.urlsplit(location)
    query = dict(urllib.parse.parse_qsl(back.query), state="forged-state")
    location = back._replace(query=urllib.parse.urlencode(query)).geturl()
urllib.request.urlopen(location, timeout=10).read()
"""


class LocalService:
    """velmora-server on the app's built-in address, with the stand-in sign-in providers."""

    PORT = 8787

    def __init__(self, desktop):
        binary = os.environ.get("VELMORA_SERVER", "")
        check(os.access(binary, os.X_OK), f"VELMORA_SERVER is not the service binary: {binary!r}")
        check(not port_is_listening(self.PORT),
              f"port {self.PORT} is taken; stop the service using it (make run?) and retry")
        data = os.path.join(desktop.root, "service")
        self.process = desktop.start("service", [
            binary, "--port", str(self.PORT), "--data-dir", data, "--dev-identity",
            "--password-cost", "minimum"])
        wait_for("the service to listen", lambda: port_is_listening(self.PORT), 20)


def install_fake_browser(desktop):
    """Makes the script above the desktop's default web browser; returns its mode file."""
    script = os.path.join(desktop.root, "fake-browser.py")
    mode = os.path.join(desktop.root, "browser-mode")
    with open(script, "w") as out:
        out.write(FAKE_BROWSER)
    os.chmod(script, 0o755)
    # xdg-open asks the desktop's default URL handler first (a system browser may be
    # registered), so the script becomes that handler; BROWSER covers the fallback path.
    applications = os.path.join(desktop.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "velmora-e2e-browser.desktop"), "w") as out:
        out.write("[Desktop Entry]\nType=Application\nName=E2E browser\n"
                  f"Exec={script} {mode} %u\nMimeType=x-scheme-handler/http;\n")
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as out:
        out.write("[Default Applications]\nx-scheme-handler/http=velmora-e2e-browser.desktop\n"
                  "x-scheme-handler/https=velmora-e2e-browser.desktop\n")
    desktop.env["BROWSER"] = f"{script} {mode}"
    return mode


GOOGLE_BUTTON_STATE = """
  const button = [...document.querySelectorAll('button')]
      .find((b) => b.textContent.trim() === 'Sign in with Google');
  const alert = document.querySelector('[role="alert"]');
  return {path: location.pathname, found: !!button, disabled: button ? button.disabled : null,
          busy: button ? button.getAttribute('aria-busy') : null,
          alert: alert ? alert.textContent.trim() : '',
          signedIn: !!localStorage.getItem('access_token')};
"""


def scenario_google_sign_in(desktop):
    LocalService(desktop)
    mode = install_fake_browser(desktop)
    driver = WebDriver(desktop)
    driver.new_session()
    page = wait_for_app_page(driver)
    check(page["path"] == "/signin", f"a fresh profile should land on /signin: {page}")

    def attempt(how):
        with open(mode, "w") as out:
            out.write(how)
        visits = os.path.exists(mode + ".log") and len(open(mode + ".log").read().split())
        driver.execute("""
          [...document.querySelectorAll('button')]
            .find((b) => b.textContent.trim() === 'Sign in with Google').click();
        """)
        try:
            wait_for(f"the browser to be opened for '{how}'", lambda: os.path.exists(
                mode + ".log") and len(open(mode + ".log").read().split()) > (visits or 0), 20)
        except Failure as failure:
            raise Failure(f"{failure}; the page shows {driver.execute(GOOGLE_BUTTON_STATE)}")

    def settled_on_sign_in():
        state = driver.execute(GOOGLE_BUTTON_STATE)
        return state if state["found"] and not state["disabled"] and \
            not port_is_listening(21849) else None

    for how in ("cancel", "forge"):
        attempt(how)
        url = open(mode + ".log").read().split()[-1]
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query))
        check(url.startswith("http://127.0.0.1:8787/dev-identity/google/authorize?"),
              f"the browser was sent to {url}")
        check(query.get("redirect_uri") == "http://localhost:21849" and
              query.get("client_id") == "velmora-local-google" and
              len(query.get("state", "")) >= 16, f"authorization request: {query}")
        state = wait_for(f"the button to be usable again after '{how}'", settled_on_sign_in, 20)
        check(state["path"] == "/signin" and not state["signedIn"],
              f"after '{how}' someone was signed in: {state}")
        check(how != "cancel" or state["alert"] == "",
              f"a cancelled consent showed a message: {state['alert']!r}")

    # The person leaves the consent unanswered: the button offers Cancel, which frees it at
    # once; the host's receiver still waits until the next attempt takes its place.
    attempt("abandon")
    wait_for("the button to offer Cancel", lambda: driver.execute(CANCEL_BUTTON_STATE)["found"], 10)
    driver.save_screenshot("google-sign-in-cancel")
    check(port_is_listening(21849), "the receiver stopped waiting before anyone cancelled")
    driver.execute(CANCEL_BUTTON_STATE.replace("return {", "button.click(); return {"))
    state = wait_for("the button to be usable after Cancel", lambda: (
        lambda s: s if s["found"] and not s["disabled"] else None)(
        driver.execute(GOOGLE_BUTTON_STATE)), 10)
    check(state["alert"] == "" and not state["signedIn"], f"Cancel left: {state}")

    # Trying again while the abandoned wait still holds the port, with a browser that keeps its
    # launcher waiting until it is done.
    attempt("continue-foreground")
    wait_for("the new account to land on /onboarding",
             lambda: driver.execute("return location.pathname;") == "/onboarding", 30)
    check(driver.execute("return !!localStorage.getItem('access_token');"),
          "no session after a completed Google sign-in")
    social = driver.execute("return localStorage.getItem('social_account');")
    check(social and json.loads(social).get("provider") == "google",
          f"the stored social account is {social!r}")



APPLE_BUTTON_STATE = GOOGLE_BUTTON_STATE.replace("Sign in with Google", "Sign in with Apple")
CANCEL_BUTTON_STATE = GOOGLE_BUTTON_STATE.replace("'Sign in with Google'", "'Cancel'")


def scenario_apple_sign_in(desktop):
    LocalService(desktop)
    start_window_manager(desktop)
    driver = WebDriver(desktop)
    driver.new_session()
    page = wait_for_app_page(driver)
    check(page["path"] == "/signin", f"a fresh profile should land on /signin: {page}")

    def sign_in_windows():
        return visible_windows(desktop, "--name", "^Sign in with Apple$")

    def answer_in_window(keys, done, what):
        """Types into the sign-in window until `done` holds; the page inside may still be
        loading when the window first shows, so unanswered keystrokes are sent again."""
        window = wait_for("the sign-in window", sign_in_windows, 20)[0]
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline:
            if sign_in_windows():
                desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
                for key in keys:
                    desktop.run(["xdotool", *key])
            try:
                return wait_for(what, done, 6)
            except Failure:
                continue
        raise Failure(f"timed out waiting for {what}")

    click = """[...document.querySelectorAll('button')]
                 .find((b) => b.textContent.trim() === 'Sign in with Apple').click();"""
    # The email field has the focus; what a retry types replaces what an earlier try left.
    typing = [("key", "ctrl+a"), ("type", "--delay", "20", "ada@example.test")]

    # Closed with the window's own close button: the attempt ends quietly.
    driver.execute(click)
    window = wait_for("the sign-in window", sign_in_windows, 20)[0]
    # The window manager's close (Alt+F4 in openbox), as the title bar's close button does.
    def close_it():
        if sign_in_windows():
            desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
            desktop.run(["xdotool", "key", "--clearmodifiers", "alt+F4"])
        return not sign_in_windows()
    wait_for("the sign-in window to close", close_it, 20, interval=2)
    state = wait_for("the Apple button to be usable after closing the window", lambda: (
        lambda s: s if not s["disabled"] else None)(driver.execute(APPLE_BUTTON_STATE)), 10)
    check(state["path"] == "/signin" and not state["signedIn"] and state["alert"] == "",
          f"closing the sign-in window left: {state}")

    driver.execute(click)
    state = answer_in_window(
        typing + [("key", "Tab", "Tab", "Tab", "Return")],
        lambda: not sign_in_windows() and driver.execute(APPLE_BUTTON_STATE), "a cancel")
    state = wait_for("the Apple button to be usable again", lambda: (
        lambda s: s if not s["disabled"] else None)(driver.execute(APPLE_BUTTON_STATE)), 10)
    check(state["path"] == "/signin" and not state["signedIn"] and state["alert"] == "",
          f"a cancelled Apple sign-in left: {state}")

    driver.execute(click)
    try:
        answer_in_window(typing + [("key", "Return")],
                         lambda: driver.execute("return location.pathname;") == "/onboarding",
                         "the new account to land on /onboarding")
    except Failure as failure:
        raise Failure(f"{failure}; the page shows {driver.execute(APPLE_BUTTON_STATE)}")
    check(not sign_in_windows(), "the sign-in window stayed open")
    social = driver.execute("return localStorage.getItem('social_account');")
    check(social and json.loads(social).get("provider") == "apple",
          f"the stored social account is {social!r}")


def scenario_main_window_stays(desktop):
    mode = install_fake_browser(desktop)
    with open(mode, "w") as out:
        out.write("record")
    driver = WebDriver(desktop)
    driver.new_session()
    wait_for_app_page(driver)
    main = main_window(desktop)

    def still_the_app(what):
        time.sleep(1)
        page = driver.execute("return {href: location.href, bridge: !!window.__HOST_BRIDGE__};")
        check(page["href"].startswith(APP_ORIGIN) and page["bridge"],
              f"{what} took the main window to {page}")
        check(main in main_windows(desktop), f"{what}: the main window went away")

    # What a dropped file does to a webview: a navigation nobody clicked.
    driver.execute("location.assign('file:///etc/hostname');")
    still_the_app("a file navigation")
    driver.execute("location.assign('https://elsewhere.example/');")
    still_the_app("a script leaving the app for an address that does not answer")
    remote = RemotePages({"/page": "<html><body>another site</body></html>"})
    try:
        driver.execute("location.assign(arguments[0]);", remote.base + "/page")
        still_the_app("a script leaving the app for a page that answers")
    finally:
        remote.close()
    check(not os.path.exists(mode + ".log"), "a navigation nobody clicked opened the browser")

    # A link to another site opens in the default browser instead.
    link = "https://elsewhere.example/link?x=1"
    driver.execute("""
      const a = document.createElement('a');
      a.href = arguments[0];
      a.textContent = 'elsewhere';
      a.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:200px;z-index:99999;' +
                        'display:block;background:#fff';
      document.body.append(a);
    """, link)
    desktop.run(["xdotool", "mousemove", "--window", str(main), "60", "60", "click", "1"])
    still_the_app("a link to another site")
    opened = wait_for("the browser to get the link", lambda: os.path.exists(mode + ".log") and
                      open(mode + ".log").read().split(), 10)
    check(opened == [link], f"the browser was given {opened}")


def service_call(method, path, token=None, body=None):
    """One request to the service on the app's built-in address; answers the parsed JSON."""
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    request = urllib.request.Request(f"http://127.0.0.1:{LocalService.PORT}/api/{path}",
                                     data=None if body is None else json.dumps(body).encode(),
                                     method=method, headers=headers)
    try:
        with urllib.request.urlopen(request, timeout=20) as response:
            text = response.read()
            return json.loads(text) if text else None
    except urllib.error.HTTPError as error:
        raise Failure(f"service {method} {path} failed: {error.code} {error.read().decode()}")


def signed_up_account():
    """A new account past onboarding with two activities; answers its session and their ids."""
    captcha = service_call("GET", "captcha/token/")["token"]
    password = "correct horse battery staple"
    account = service_call("POST", "auth/signup/", body={
        "email": f"tray-{secrets.token_hex(4)}@example.test", "password": password,
        "password_confirm": password, "turnstile_token": captcha, "timezone": "UTC"})
    token = account["tokens"]["access"]
    user = service_call("POST", "auth/complete-onboarding/", token, {"use_areas": False})
    ids = {}
    for name in ("Write <b>notes</b> & more", "Read"):
        ids[name] = service_call("POST", "activities/", token, {
            "name": name, "icon": None, "icon_color": None, "parent_id": None,
            "trackable": True, "assignments": [], "goal": None})["id"]
    return account["tokens"], user.get("user", user), ids


def tray_icon_title(desktop, icon):
    return desktop.run(["xdotool", "getwindowname", str(icon)]).stdout.strip()


def tray_menu_choose_nth(desktop, icon, position):
    """Opens the tray menu and picks its item at position (1 is the first) with the keyboard:
    the items' heights differ once the menu has a separator."""
    def shown():
        return set(visible_windows(desktop, "--name", ""))
    before = shown()
    desktop.run(["xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "1"])
    menu = wait_for("the tray menu", lambda: shown() - before, 10)
    # Keys pressed before the menu has its grab go to the window below.
    time.sleep(0.5)
    desktop.run(["xdotool", "key", "--delay", "80", *(["Down"] * position), "Return"])
    wait_for("the tray menu to close", lambda: not (shown() & menu), 10)


RUNNING_TILE = """
  const tile = document.querySelector('button[data-activity-id][aria-pressed="true"]');
  return tile ? Number(tile.dataset.activityId) : null;
"""

IDLE_DIALOG = """
  const dialog = document.querySelector('[role="dialog"]');
  return dialog ? dialog.innerText : null;
"""


def scenario_tray_timer(desktop):
    desktop.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype",
                             "pixel", "--width", "64", "--heighttype", "pixel", "--height", "32",
                             "--SetDockType", "true"])
    wait_for("the tray panel", lambda: visible_windows(desktop, "--classname", "^panel$"), 10)
    LocalService(desktop)
    tokens, user, ids = signed_up_account()
    write, read = ids["Write <b>notes</b> & more"], ids["Read"]
    idle_file = os.path.join(desktop.root, "idle-seconds")
    with open(idle_file, "w") as out:
        out.write("0")

    driver = WebDriver(desktop)
    driver.new_session(f"--fake-idle-file={idle_file}")
    wait_for_app_page(driver)
    driver.execute("""
      localStorage.setItem('access_token', arguments[0]);
      localStorage.setItem('refresh_token', arguments[1]);
      localStorage.setItem('user_data', JSON.stringify(arguments[2]));
      localStorage.setItem('activities-view-mode', 'tiles');
      location.href = '/track';
    """, tokens["access"], tokens["refresh"], user)
    icon = wait_for("the tray icon in the tray",
                    lambda: visible_windows(desktop, "--classname", "^app.velmora.desktop$"), 20)[0]
    wait_for("the tray to say nothing runs",
             lambda: tray_icon_title(desktop, icon) == "Not tracking", 20)

    def click_tile(activity):
        wait_for(f"the tile of activity {activity}", lambda: driver.execute(
            "return !!document.querySelector(`button[data-activity-id='${arguments[0]}']`);",
            activity), 30)
        driver.execute(
            "document.querySelector(`button[data-activity-id='${arguments[0]}']`).click();",
            activity)
        wait_for(f"activity {activity} to run on the track screen",
                 lambda: driver.execute(RUNNING_TILE) == activity, 15)

    # Both become recent; Write runs last, so the tray offers Write, then Read.
    click_tile(read)
    click_tile(write)
    wait_for("the tray to show the running timer", lambda: tray_icon_title(
        desktop, icon) == "Write <b>notes</b> & more · 0:00", 15)

    # Show, Hide, Quit, "Stop Write...", then the recent activities the account's history gives
    # (new accounts come with sample activities); the separator takes no key press.
    activities = service_call("GET", "activities/", tokens["access"])
    activities = activities if isinstance(activities, list) else activities["results"]
    trackable = {a["id"] for a in activities if a["trackable"]}
    recent = [i for i in service_call("GET", "time-tracking/recent-activities/", tokens["access"])
              if i in trackable][:5]
    check(read in recent, f"Read is not among the recent activities {recent}")
    tray_menu_choose_nth(desktop, icon, 5 + recent.index(read))
    try:
        wait_for("Read to run on the track screen",
                 lambda: driver.execute(RUNNING_TILE) == read, 15)
    except Failure as failure:
        raise Failure(f"{failure}; the tray says {tray_icon_title(desktop, icon)!r}, the screen "
                      f"runs {driver.execute(RUNNING_TILE)} (Read {read}, Write {write})")
    current = service_call("GET", "time-tracking/current/", tokens["access"])
    check(current and current["activity_id"] == read, f"the service runs {current}")
    wait_for("the tray to follow the switch",
             lambda: tray_icon_title(desktop, icon) == "Read · 0:00", 15)

    # Away for longer than the default threshold of five minutes, then back.
    invoke(driver, "plugin:event|listen", {
        "event": "idle-started", "target": {"kind": "Any"},
        "handler": driver.execute("""
          return window.__HOST_BRIDGE__.transformCallback((m) => { window.__idleSince = m.payload.since; });
        """)})
    with open(idle_file, "w") as out:
        out.write("400")
    since = wait_for("the host to notice the break", lambda: driver.execute(
        "return window.__idleSince || null;"), 3 * IDLE_POLL_SECONDS)
    check(abs(since / 1000 - (time.time() - 400)) < 3 * IDLE_POLL_SECONDS,
          f"the break began at {since}")
    before = sorted((e for e in service_call("GET", "time-tracking/entries/", tokens["access"])
                     if e["activity_id"] in (read, write) and e["end_time"] is not None),
                    key=lambda e: e["start_time"])
    returned_at = time.time()
    with open(idle_file, "w") as out:
        out.write("0")
    text = wait_for("the time away dialog", lambda: driver.execute(IDLE_DIALOG),
                    3 * IDLE_POLL_SECONDS)
    check("You were away for " in text and "Discard" in text and "Stop at " in text,
          f"the dialog says {text!r}")
    driver.save_screenshot("tray-timer-time-away")
    driver.execute("""
      [...document.querySelectorAll('[role="dialog"] button')]
        .find((b) => b.textContent.trim() === 'Discard').click();
    """)
    wait_for("the dialog to close", lambda: driver.execute(IDLE_DIALOG) is None, 15)
    # The break began before Read did: its time so far goes and the timer runs on from the
    # return. The entries before (the first short Read, then Write) stay as they were.
    entries = service_call("GET", "time-tracking/entries/", tokens["access"])
    entries = entries if isinstance(entries, list) else entries["results"]
    mine = sorted((e for e in entries if e["activity_id"] in (read, write)),
                  key=lambda e: e["start_time"])
    check([(e["activity_id"], e["end_time"] is None) for e in mine] ==
          [(read, False), (write, False), (read, True)], f"the entries are {mine}")
    check(mine == before[:2] + [mine[2]], f"earlier entries changed: {before} -> {mine}")
    started = calendar.timegm(time.strptime(mine[2]["start_time"][:19], "%Y-%m-%dT%H:%M:%S"))
    check(started >= returned_at - 1, f"Read still starts before the return: {mine[2]}")
    driver.end_session()


# How often the host looks at idle time.
IDLE_POLL_SECONDS = 5


SCENARIOS = {
    "first-page": scenario_first_page,
    "window": scenario_window,
    "local-storage": scenario_local_storage,
    "tray": scenario_tray,
    "no-display": scenario_no_display,
    "bridge": scenario_bridge,
    "sign-in-window": scenario_sign_in_window,
    "theme-sync": scenario_theme_sync,
    "google-sign-in": scenario_google_sign_in,
    "apple-sign-in": scenario_apple_sign_in,
    "main-window-stays": scenario_main_window_stays,
    "tray-timer": scenario_tray_timer,
}


def main(argv):
    if len(argv) < 3 or any(name not in SCENARIOS for name in argv[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    if not os.access(binary, os.X_OK):
        print(f"e2e: {binary} is not an executable", file=sys.stderr)
        return 2
    failed = 0
    for name in argv[2:]:
        started = time.monotonic()
        desktop = Desktop(binary)
        try:
            SCENARIOS[name](desktop)
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # report every kind of failure with the app's own output
            failed += 1
            print(f"FAIL {name}: {error}")
            for log in ("velmora", "webdriver", "trayer", "openbox"):
                if os.path.exists(desktop.log_path(log)):
                    print(f"--- {log} log ---\n{desktop.tail(log)}")
        finally:
            desktop.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
