#!/usr/bin/env python3
"""How far real applications scroll for the helper's wheel clicks: on the KWin session this
process runs in (WAYLAND_DISPLAY, as bench/kde/wheel_per_click.sh sets it up) and on a private
Xvfb, where the helper's clicks are the X buttons a real wheel notch gives. Each app shows a long
page full size; the helper streams the page, turns the wheel one click and then three, waits until
the page stands still, and measures how far it moved.
Prints a markdown table of medians.
The distance is found by matching pixel rows: every row of the later frame that occurs exactly
once in the earlier one votes for the distance between the two places, and the most voted distance
wins if it has at least half the votes (the pages' rows all differ, so wrong distances get few).
    wheel_distance.py HELPER WIDTHxHEIGHT [turns] [apps...]   (apps: qt gtk chromium firefox;
    the size is KWin's output's, and the Xvfb screen's)"""
import collections
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb_session import read_reply, start_xvfb, stop  # noqa: E402
from PIL import Image  # noqa: E402  (Debian's python3-pil)

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Kept out of the measured rectangle: title bars and tool bars at the top, dialog buttons at the
# bottom and a scroll bar at the right stand still while the page moves.
CROP_TOP, CROP_BOTTOM, CROP_RIGHT = 110, 80, 40
# The page has settled once the stream shows no change for this long.
SETTLE_SECONDS = 1.2


def long_text_file(directory):
    path = os.path.join(directory, "rows.txt")
    with open(path, "w") as out:
        for row in range(3000):
            out.write(f"Row {row}: the quick brown fox jumps over the lazy dog {row * 7919 % 10007}\n")
    return path


def firefox_profile(directory):
    """A throwaway profile that opens the page with no first-run tab or notice."""
    profile = os.path.join(directory, "firefox-profile")
    os.makedirs(profile, exist_ok=True)
    prefs = {
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.aboutwelcome.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "startup.homepage_welcome_url": "",
        "app.update.enabled": False,
        "browser.sessionstore.resume_from_crash": False,
    }
    with open(os.path.join(profile, "user.js"), "w") as out:
        for key, value in prefs.items():
            out.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
    return profile


def app_command(app, wayland, directory, screen):
    """The command line and the extra environment that open the app's long page full size."""
    page = os.path.join(REPO, "tests", "e2e_apps", "long_page.html")
    if app == "qt":
        return (["qmlscene", "--fullscreen", os.path.join(REPO, "bench", "kde", "numbered_rows.qml")],
                {"QT_QPA_PLATFORM": "wayland" if wayland else "xcb"})
    if app == "gtk":
        return (["zenity", "--text-info", "--filename=" + long_text_file(directory),
                 f"--width={screen[0]}", f"--height={screen[1]}"],
                {"GDK_BACKEND": "wayland" if wayland else "x11"})
    if app == "chromium":
        argv = ["chromium", "--ozone-platform=" + ("wayland" if wayland else "x11"), "--disable-gpu",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--password-store=basic", "--force-device-scale-factor=1", "--kiosk",
                "--user-data-dir=" + os.path.join(directory, "chromium-profile"),
                "--window-position=0,0", f"--window-size={screen[0]},{screen[1]}",
                "file://" + page]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        return argv, {}
    if app == "firefox":
        return (["firefox-esr", "--no-remote", "--new-instance", "--kiosk", "--profile",
                 firefox_profile(directory), "file://" + page],
                {"MOZ_ENABLE_WAYLAND": "1" if wayland else "0",
                 "GDK_BACKEND": "wayland" if wayland else "x11"})
    raise SystemExit("unknown app " + app)


class Helper:
    """The helper in server mode, one command and one reply at a time."""

    def __init__(self, helper, env):
        self.process = subprocess.Popen([helper, "--server"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)

    def ask(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()
        return read_reply(self.process.stdout)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def helper_json(helper, env, option):
    out = subprocess.run([helper, option], env=env, capture_output=True, timeout=30).stdout
    return json.loads(out or b"[]")


def wait_for_window(helper, env, deadline):
    """The frontmost window of a useful size, once the app has shown it."""
    while time.monotonic() < deadline:
        for window in helper_json(helper, env, "--windowlist"):
            if window["w"] >= 600 and window["h"] >= 400:
                return window
        time.sleep(0.3)
    raise RuntimeError("the app showed no window")


def settled_frame(server, deadline):
    """The stream's frame once it has stopped changing."""
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        frame = server.ask("streamframe png")
        now = time.monotonic()
        if not frame or frame != last:
            last, since = frame, now
        elif now - since >= SETTLE_SECONDS:
            return frame
        time.sleep(0.1)
    raise RuntimeError("the page did not settle")


def measure_app(helper, app, wayland, env, repeats, directory, screen):
    """Median pixels moved for one click and for three clicks of the wheel."""
    os.makedirs(directory, exist_ok=True)
    argv, extra = app_command(app, wayland, directory, screen)
    app_env = dict(env, **extra)
    process = subprocess.Popen(argv, env=app_env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    server = None
    try:
        window = wait_for_window(helper, env, time.monotonic() + 60)
        time.sleep(3)  # let the page finish loading and painting
        window = wait_for_window(helper, env, time.monotonic() + 10)
        display = helper_json(helper, env, "--displaylist")[0]
        x0, y0 = max(int(window["x"]), display["x"]), max(int(window["y"]), display["y"])
        x1 = min(int(window["x"] + window["w"]), display["x"] + display["w"])
        y1 = min(int(window["y"] + window["h"]), display["y"] + display["h"])
        rect = (x0, y0 + CROP_TOP, x1 - x0 - CROP_RIGHT, y1 - y0 - CROP_TOP - CROP_BOTTOM)
        point = f"{(x0 + x1) / 2} {(y0 + y1) / 2}"
        server = Helper(helper, env)
        server.ask("streamstart {} {} {} {} {} {} {}".format(display["id"], *rect, rect[2], rect[3]))
        moved = {}
        for clicks in (1, 3):
            moved[clicks] = []
            for _ in range(repeats):
                before = settled_frame(server, time.monotonic() + 20)
                server.ask(f"scroll {point} {-120 * clicks}")
                time.sleep(0.3)
                moved[clicks].append(rows_moved(before, settled_frame(server, time.monotonic() + 20)))
        server.ask("streamstop")
        return moved
    finally:
        if server:
            server.close()
        stop(process)


def pixel_rows(png):
    image = Image.open(io.BytesIO(png)).convert("RGB")
    width, data = image.width, image.tobytes()
    return [data[y * width * 3:(y + 1) * width * 3] for y in range(image.height)]


def rows_moved(before, after):
    """How many pixel rows the content moved up from `before` to `after` (negative: down), or
    None when too few rows agree on one distance."""
    earlier, later = pixel_rows(before), pixel_rows(after)
    places = collections.defaultdict(list)
    for y, row in enumerate(earlier):
        places[row].append(y)
    votes = collections.Counter()
    for y, row in enumerate(later):
        if row == row[:3] * (len(row) // 3):
            continue  # a row of one colour says nothing
        if len(places.get(row, ())) == 1:
            votes[places[row][0] - y] += 1
    if not votes:
        return None
    distance, count = votes.most_common(1)[0]
    return distance if count >= max(10, sum(votes.values()) // 2) else None


def median(values):
    measured = [v for v in values if v is not None]
    return statistics.median(measured) if measured else float("nan")


def ratio(a, b):
    return f"{a / b:.2f}" if b and b == b and a == a else "-"


def main():
    helper = os.path.abspath(sys.argv[1])
    screen = tuple(int(n) for n in sys.argv[2].split("x"))
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    apps = sys.argv[4:] or ["qt", "gtk", "chromium", "firefox"]
    results = {}
    with tempfile.TemporaryDirectory(prefix="zentu-wheel-") as directory:
        kwin_env = dict(os.environ)
        for app in apps if "WAYLAND_DISPLAY" in kwin_env else []:
            results[app, "kwin"] = measure_app(helper, app, True, kwin_env, repeats,
                                               os.path.join(directory, "kwin-" + app), screen)
        xvfb, display = start_xvfb(f"{screen[0]}x{screen[1]}x24")
        try:
            x_env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
            x_env["DISPLAY"] = display
            for app in apps:
                results[app, "x11"] = measure_app(helper, app, False, x_env, repeats,
                                                  os.path.join(directory, "x11-" + app), screen)
        finally:
            stop(xvfb)
    print("| app | KWin, 1 click px | X11, 1 notch px | ratio | KWin, 3 clicks px | X11, 3 notches px | ratio |")
    print("|---|---|---|---|---|---|---|")
    for app in apps:
        k, x = results.get((app, "kwin"), {1: [], 3: []}), results[app, "x11"]
        k1, k3, x1, x3 = median(k[1]), median(k[3]), median(x[1]), median(x[3])
        print(f"| {app} | {k1:g} | {x1:g} | {ratio(k1, x1)} | {k3:g} | {x3:g} | {ratio(k3, x3)} |")
    print()
    print("each cell the median of", repeats, "turns; every turn:", json.dumps(
        {f"{a}/{p}": m for (a, p), m in results.items()}), file=sys.stderr)


if __name__ == "__main__":
    main()
