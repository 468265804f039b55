#!/usr/bin/env python3
"""The real desktop app on "/track" with a timer running, driven through WebKitWebDriver as the
desktop end-to-end checks drive it (their helpers are reused from host/e2e/e2e.py).

Measures, for the host and its WebKit processes together, the share of one core they use over
BENCH_APP_SECONDS (default 60) in four states: visible with the animations on, visible with the
battery saver, hidden from the tray ("Hide") and minimised; and their memory (PSS) on "/track"
beside a bare WebKitGTK window in the same X display. Prints each figure as a ratio to its
budget and says plainly when one is missed; the exit status is 0 either way, as the other
benchmarks', since a noisy machine can miss a budget the code meets.

usage: app-track.py VELMORA_BINARY BARE_WEBKIT_BINARY (inside a D-Bus session; VELMORA_SERVER
names the service binary)
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "host", "e2e"))

import e2e  # noqa: E402  (the desktop checks' helpers: Xvfb, WebDriver, service, tray)

SECONDS = float(os.environ.get("BENCH_APP_SECONDS", "60"))
SETTLE = 5
ACTIVITIES = 30
TICKS = os.sysconf("SC_CLK_TCK")

# Budgets: share of one core (percent) per state, and memory above the bare window (MB).
BUDGETS = {
    "visible, animations on": 5.0,
    "visible, battery saver": 1.0,
    "hidden from the tray": 0.5,
    "minimised": 0.5,
}
MEMORY_ABOVE_BARE_MB = 60


def descendants(pid):
    found = [pid]
    for child in subprocess.run(["pgrep", "-P", str(pid)], capture_output=True,
                                text=True).stdout.split():
        found += descendants(int(child))
    return found


def cpu_ticks(pids):
    """utime + stime of each process, by pid."""
    ticks = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                # The command name may hold spaces; the fields after its ")" are fixed.
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks[pid] = int(fields[11]) + int(fields[12])
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
    return ticks


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except (FileNotFoundError, ProcessLookupError):
        return str(pid)


def core_share(root_pid, seconds):
    """Percent of one core the process tree used over the next `seconds`, and each process's
    part of it by name, so a missed budget says where the time went."""
    before = cpu_ticks(descendants(root_pid))
    started = time.monotonic()
    time.sleep(seconds)
    after = cpu_ticks(descendants(root_pid))
    elapsed = time.monotonic() - started
    parts = {}
    for pid in after:
        share = 100.0 * (after[pid] - before.get(pid, 0)) / TICKS / elapsed
        name = process_name(pid)
        parts[name] = parts.get(name, 0.0) + share
    return sum(parts.values()), parts


def pss_mb(root_pid):
    total = 0
    names = []
    for pid in descendants(root_pid):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                pss = next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
            with open(f"/proc/{pid}/comm") as comm:
                names.append(f"{comm.read().strip()}={pss // 1024}MB")
            total += pss
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            pass
    return total / 1024, names


def verdict(value, budget, unit):
    ratio = value / budget
    status = "met" if ratio <= 1 else "MISSED"
    return f"{value:.2f} {unit} = {ratio:.2f} x the {budget:g} {unit} budget ({status})"


def seed(service_token):
    """Activities with icons from several glyph sets, a daily goal on the one that will run."""
    icons = ["icon:running", "icon:campfire", "icon:pets", "icon:code2", "📚", None]
    last = None
    for i in range(ACTIVITIES):
        last = e2e.service_call("POST", "activities/", service_token, {
            "name": f"Bench activity {i + 1:02d}", "icon": icons[i % len(icons)],
            "icon_color": "#3b82f6", "parent_id": None, "trackable": True, "assignments": [],
            "goal": {"goalType": "minimum", "targetMinutes": 60, "periodType": "daily"}
            if i == ACTIVITIES - 1 else None})["id"]
    return last


def tray_choose(desktop, icon, position):
    """Picks the tray menu's item at position (1 Show, 2 Hide) with the keyboard. On a busy
    machine the menu shows before it takes keys, so it gets a moment, and a try that went
    nowhere is closed and made again."""
    for _ in range(3):
        before = set(e2e.visible_windows(desktop, "--classname", "^velmora$"))
        desktop.run(["xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "1"])
        e2e.wait_for("the tray menu", lambda: set(e2e.visible_windows(
            desktop, "--classname", "^velmora$")) - before, 10)
        time.sleep(1)
        desktop.run(["xdotool", "key", "--delay", "80", *(["Down"] * position), "Return"])
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if not set(e2e.visible_windows(desktop, "--classname", "^velmora$")) - before:
                return
            time.sleep(0.2)
        desktop.run(["xdotool", "key", "Escape"])
        time.sleep(1)
    raise e2e.Failure(f"the tray menu did not take item {position}")


def open_track(driver, tokens, user, reduced):
    driver.execute("""
      localStorage.setItem('access_token', arguments[0]);
      localStorage.setItem('refresh_token', arguments[1]);
      localStorage.setItem('user_data', JSON.stringify(arguments[2]));
      localStorage.setItem('activities-view-mode', 'tiles');
      localStorage.setItem('reduced-animations', arguments[3] ? 'true' : 'false');
      location.href = '/track';
    """, tokens["access"], tokens["refresh"], user, reduced)


def main(argv):
    app, bare = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    desktop = e2e.Desktop(app)
    try:
        desktop.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype",
                                 "pixel", "--width", "64", "--heighttype", "pixel", "--height",
                                 "32", "--SetDockType", "true"])
        e2e.wait_for("the tray panel",
                     lambda: e2e.visible_windows(desktop, "--classname", "^panel$"), 10)

        # The floor: a bare WebKitGTK window showing one line, in the same display.
        reference = desktop.start("bare", [bare, "stay"], stdout=subprocess.PIPE)
        e2e.wait_for("the bare window's page", lambda: reference.stdout.readline(), 30)
        time.sleep(2)
        bare_mb, _ = pss_mb(reference.pid)
        reference.terminate()
        reference.wait(timeout=10)

        e2e.LocalService(desktop)
        tokens, user, _ = e2e.signed_up_account()
        running = seed(tokens["access"])
        e2e.service_call("POST", "time-tracking/start/", tokens["access"],
                         {"activity_id": running})

        driver = e2e.WebDriver(desktop)
        driver.new_session()
        e2e.wait_for_app_page(driver)
        pid = driver.app_pids()[0]
        results = {}

        def on_track(reduced):
            open_track(driver, tokens, user, reduced)
            e2e.wait_for("the running tile",
                         lambda: driver.execute(e2e.RUNNING_TILE) == running, 45)
            time.sleep(SETTLE)

        on_track(False)
        memory, names = pss_mb(pid)
        results["visible, animations on"] = core_share(pid, SECONDS)
        on_track(True)
        results["visible, battery saver"] = core_share(pid, SECONDS)

        on_track(False)
        icon = e2e.wait_for("the tray icon", lambda: e2e.visible_windows(
            desktop, "--classname", "^app.velmora.desktop$"), 20)[0]
        window = e2e.main_window(desktop)
        tray_choose(desktop, icon, 2)
        e2e.wait_for("Hide to hide the main window", lambda: not e2e.main_windows(desktop), 10)
        time.sleep(SETTLE)
        results["hidden from the tray"] = core_share(pid, SECONDS)
        tray_choose(desktop, icon, 1)
        window = e2e.main_window(desktop)

        # Minimising takes a window manager; it starts only now because the tray menu is driven
        # by keyboard, which a window manager's focus rules would take away from it.
        e2e.start_window_manager(desktop)
        desktop.run(["xdotool", "windowminimize", "--sync", str(window)])
        time.sleep(SETTLE)
        results["minimised"] = core_share(pid, SECONDS)
        driver.end_session()

        load = os.getloadavg()[0]
        print(f"app on /track, timer running, {ACTIVITIES + 2} activities, "
              f"{SECONDS:g} s per state (load average {load:.2f}):")
        for state, (share, parts) in results.items():
            split = ", ".join(f"{name} {part:.2f}" for name, part in
                              sorted(parts.items(), key=lambda item: -item[1]))
            print(f"  {state}: {verdict(share, BUDGETS[state], '% of one core')} ({split})")
        print(f"  memory on /track: PSS {memory:.1f} MB ({' '.join(names)}); bare WebKitGTK "
              f"window {bare_mb:.1f} MB; above it "
              f"{verdict(memory - bare_mb, MEMORY_ABOVE_BARE_MB, 'MB')}")
        return 0
    finally:
        desktop.close()


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except e2e.Failure as failure:
        print(f"90-app-track: {failure}", file=sys.stderr)
        sys.exit(1)
