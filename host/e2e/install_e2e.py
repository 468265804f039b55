#!/usr/bin/env python3
"""End-to-end checks of the installed app: `cmake --install` into a temporary prefix, then the
installed `velmora` on a private Xvfb display (helpers shared with e2e.py).

usage: install_e2e.py BUILD_DIR SCENARIO [SCENARIO...]

Scenarios (each needs port 8787, the app's built-in service address, free):
  own-service     with no service running, the app starts the installed velmora-server (data in
                  the XDG data folder, loopback only), the sign-in page reaches it, and quitting
                  the app stops it
  second-launch   a second launch of the same profile brings the first window forward (shown
                  and focused) and ends with status 0; no second service is started
  no-session-bus  without a session bus the app still starts (and says a second launch will not
                  find it)
  start-at-login  the main window's page switches the autostart entry on and off through the
                  host; the entry is valid and runs the installed binary
  users-service   a service that was already running is used as it is and survives the app
  bad-start       a port held by another program and a data folder that cannot be created
                  leave the window showing why; a crashed app leaves nothing behind; after
                  each, the next start works
"""

import os
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402
from e2e import Desktop, Failure, WebDriver, check, main_window, wait_for  # noqa: E402

PORT = 8787


def service_answers():
    """Whether the Velmora service answers its API on the built-in address."""
    try:
        with socket.create_connection(("127.0.0.1", PORT), timeout=1) as sock:
            sock.sendall(b"GET /api/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            answer = sock.recv(4096).decode("latin-1").lower()
            return answer.startswith("http/1.") and "content-type: application/json" in answer
    except OSError:
        return False


def children(pid, name):
    result = subprocess.run(["pgrep", "-P", str(pid), "-x", name], capture_output=True, text=True)
    return [int(child) for child in result.stdout.split()]


def page_text(driver):
    return driver.execute("return document.body ? document.body.innerText : '';")


def start_app(desktop):
    """The installed app started as the menu would, waiting for its first page."""
    return e2e.start_app(desktop)


def quit_app(app):
    # What the tray's "Quit" and a session's end do: the loop ends and the app cleans up.
    app.send_signal(signal.SIGTERM)
    status = app.wait(timeout=20)
    check(status == 0, f"the app ended with status {status}")


def scenario_own_service(desktop):
    app = start_app(desktop)
    services = wait_for("the app to start its service", lambda: children(app.pid, "velmora-server"), 5)
    check(service_answers(), "the service the app started does not answer on 127.0.0.1:8787")
    listening = subprocess.run(["ss", "-Hltn", f"sport = :{PORT}"], capture_output=True,
                               text=True).stdout
    local = [line.split()[3] for line in listening.splitlines() if line.strip()]
    check(local == ["127.0.0.1:8787"], f"the service listens beyond the loopback address: {local}")
    data = os.path.join(desktop.env["XDG_DATA_HOME"], "velmora-server")
    check(os.path.isdir(data) and os.listdir(data), f"no service data in {data}")
    quit_app(app)
    wait_for("the service to stop with the app", lambda: not service_answers(), 10)
    check(not any(os.path.exists(f"/proc/{pid}") for pid in services), "the service still runs")

    # The sign-in page, driven as a person would, gets its answer from the started service.
    driver = WebDriver(desktop)
    driver.new_session()
    page = e2e.wait_for_app_page(driver)
    check(page["path"] == "/signin", f"a fresh profile should land on /signin: {page}")
    answer = driver.execute_async("""
      const done = arguments[arguments.length - 1];
      fetch('http://127.0.0.1:8787/api/').then((r) => r.json().then((body) => done({status: r.status, body})))
        .catch((e) => done({error: String(e)}));
    """)
    check(answer.get("status") == 404 and "detail" in answer.get("body", {}),
          f"the sign-in page did not reach the service: {answer}")
    pids = driver.app_pids()
    driver.end_session()
    for pid in pids:
        e2e.wait_for_exit(pid, 20)
    wait_for("the service to stop once the session's app ends", lambda: not service_answers(), 10)


def scenario_second_launch(desktop):
    e2e.start_window_manager(desktop)
    app = start_app(desktop)
    window = main_window(desktop)
    services = wait_for("the service", lambda: children(app.pid, "velmora-server"), 5)
    desktop.run(["xdotool", "windowminimize", "--sync", str(window)])
    wait_for("the window to be minimised",
             lambda: "_NET_WM_STATE_HIDDEN" in e2e.window_property(desktop, window, "_NET_WM_STATE"), 10)

    second = desktop.run([desktop.binary], timeout=20)
    check(second.returncode == 0, f"the second launch ended with {second.returncode}: {second.stderr}")
    check("already running" in second.stderr, f"the second launch said {second.stderr!r}")
    wait_for("the first window to come forward with the focus",
             lambda: desktop.run(["xdotool", "getactivewindow"]).stdout.strip() == str(window), 10)
    check(len(e2e.main_windows(desktop)) == 1, "a second main window opened")
    check(children(app.pid, "velmora-server") == services, "the service was started again")
    check(app.poll() is None, "the first app ended")
    quit_app(app)


def scenario_no_session_bus(desktop):
    desktop.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    app = start_app(desktop)
    main_window(desktop)
    quit_app(app)
    with open(desktop.log_path("velmora")) as log:
        check("no session bus" in log.read(), "the app did not say it runs without uniqueness")


def scenario_start_at_login(desktop):
    driver = WebDriver(desktop)
    driver.new_session()
    e2e.wait_for_app_page(driver)
    entry = os.path.join(desktop.env["XDG_CONFIG_HOME"], "autostart", "app.velmora.desktop.desktop")
    check(e2e.invoke(driver, "get_autostart", {}) == {"ok": True, "value": False},
          "a new profile already starts at login")
    answer = e2e.invoke(driver, "set_autostart", {"enabled": True})
    check(answer == {"ok": True, "value": True}, f"switching on answered {answer}")
    check(os.path.isfile(entry), f"no autostart entry at {entry}")
    valid = desktop.run(["desktop-file-validate", entry])
    check(valid.returncode == 0 and not valid.stdout.strip(), f"the entry is not valid: {valid.stdout}")
    with open(entry) as text:
        check(f"Exec={desktop.binary}\n" in text.read(), "the entry does not run the installed app")
    answer = e2e.invoke(driver, "set_autostart", {"enabled": False})
    check(answer == {"ok": True, "value": False} and not os.path.exists(entry),
          f"switching off answered {answer}")
    driver.end_session()


def scenario_users_service(desktop):
    binary = os.path.join(os.path.dirname(desktop.binary), "velmora-server")
    own = desktop.start("users-service", [binary, "--port", str(PORT), "--data-dir",
                                          os.path.join(desktop.root, "users-service")])
    wait_for("the person's own service", service_answers, 20)
    app = start_app(desktop)
    main_window(desktop)
    check(children(app.pid, "velmora-server") == [], "the app started a service of its own")
    quit_app(app)
    time.sleep(0.5)
    check(own.poll() is None and service_answers(), "quitting the app stopped a service it did not start")


class Squatter:
    """Something that is not the service holding the port: it greets and hangs up."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", PORT))
        self.sock.listen(8)
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            client.sendall(b"SSH-2.0-OpenSSH_9.2\r\n")
            client.close()

    def close(self):
        # Wakes the accepting thread, which would otherwise keep the port held.
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def shows_problem(desktop, expected):
    driver = WebDriver(desktop)
    driver.new_session()
    text = wait_for("the window to say why", lambda: (lambda t: t if expected in t else None)(
        page_text(driver)), 30)
    check("Velmora cannot reach its service" in text, f"the window shows {text!r}")
    pids = driver.app_pids()
    driver.end_session()
    for pid in pids:
        e2e.wait_for_exit(pid, 20)


def next_start_works(desktop, after):
    app = start_app(desktop)
    wait_for(f"the service to start after {after}", service_answers, 10)
    quit_app(app)
    wait_for("the service to stop", lambda: not service_answers(), 10)


def scenario_bad_start(desktop):
    squatter = Squatter()
    try:
        shows_problem(desktop, "Another program is using port 8787")
    finally:
        squatter.close()
    next_start_works(desktop, "the port was freed")

    data = os.path.join(desktop.env["XDG_DATA_HOME"], "velmora-server")
    os.rename(data, data + ".saved")
    with open(data, "w") as out:
        out.write("a file where the data folder belongs")
    shows_problem(desktop, "cannot be created")
    os.remove(data)
    os.rename(data + ".saved", data)
    next_start_works(desktop, "the data folder was mended")

    # A crash: the app is killed outright. Its service goes with it and its bus name is freed.
    app = start_app(desktop)
    services = wait_for("the service", lambda: children(app.pid, "velmora-server"), 5)
    app.kill()
    app.wait(timeout=10)
    wait_for("the crashed app's service to end",
             lambda: not any(os.path.exists(f"/proc/{pid}") for pid in services), 10)
    check(not service_answers(), "the crashed app's service still answers")
    next_start_works(desktop, "a crash")


SCENARIOS = {
    "own-service": scenario_own_service,
    "second-launch": scenario_second_launch,
    "no-session-bus": scenario_no_session_bus,
    "start-at-login": scenario_start_at_login,
    "users-service": scenario_users_service,
    "bad-start": scenario_bad_start,
}


def main(argv):
    if len(argv) < 3 or any(name not in SCENARIOS for name in argv[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(argv[1])
    failed = 0
    for name in argv[2:]:
        started = time.monotonic()
        desktop = Desktop("/nonexistent")
        try:
            check(not e2e.port_is_listening(PORT),
                  f"port {PORT} is taken; stop the service using it (make run?) and retry")
            prefix = os.path.join(desktop.root, "prefix")
            installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                                       capture_output=True, text=True)
            check(installed.returncode == 0, f"cmake --install failed: {installed.stderr}")
            desktop.binary = os.path.join(prefix, "bin", "velmora")
            SCENARIOS[name](desktop)
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
        except Exception as error:  # report every kind of failure with the app's own output
            failed += 1
            print(f"FAIL {name}: {error!r}")
            for log in ("velmora", "webdriver", "users-service"):
                if os.path.exists(desktop.log_path(log)):
                    print(f"--- {log} log ---\n{desktop.tail(log)}")
        finally:
            desktop.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
