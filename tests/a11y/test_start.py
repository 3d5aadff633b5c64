"""The start on a desktop: the window comes up with focus on the source
script field, and the toolkit prints no warning on the way. The General page
opens at its top, its texts wrap within the page, it scrolls only where the
screen is too small for it, and the lists show several rows.

Run by run_atspi.sh --wm (a window manager, as on a desktop), on the display
size given by its --screen: where the pages do not fit the screen they
scroll, and nothing is squeezed below its least size on the way. Exits
non-zero, with the program's output, when a warning was printed or focus
never arrived.
"""

import os
import subprocess
import sys
import time

import pyatspi

from atspi_tree import application, describe, find, focused_name, program_frame, read_until, walk

SOURCE = "Source Python script path"
FIRST_CONTROL = "Builder Nuitka"
GENERAL = "General build settings page"
# Headings and several rows, at the least.
LEAST_LIST_HEIGHT = 100
WAIT_SECONDS = 20
# Output printed after focus arrived still belongs to the start.
SETTLE_SECONDS = 1.0


def program_focus(pid):
    app = application(pid)
    return focused_name(app) if app is not None else None


def extents(obj):
    box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def screen_height():
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "dimensions:" in line:
            return int(line.split()[1].split("x")[1])
    return None


def layout_problems(pid):
    problems = []
    frame = program_frame(pid)
    page = find(frame, GENERAL, "panel")
    first = find(frame, FIRST_CONTROL, "radio button")
    if page is None or first is None:
        return [f"no {GENERAL!r} or no {FIRST_CONTROL!r}"]
    px, py, pw, ph = extents(page)
    fx, fy, fw, fh = extents(first)
    if fy < py or fy + fh > py + ph:
        problems.append(f"the General page does not open at its top: {FIRST_CONTROL!r} at "
                        f"y {fy}..{fy + fh}, the page shows y {py}..{py + ph}")
    for obj in walk(page):
        role, name, _ = describe(obj)
        if role != "label":
            continue
        # A label is cut where a character of its text lies past its right
        # edge (or the page's).
        x, _, w, _ = extents(obj)
        right = min(x + w, px + pw)
        text = obj.queryText()
        for offset in range(text.characterCount):
            cx, _, cw, _ = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            if cw > 0 and cx + cw > right + 1:
                problems.append(f"label {name[:40]!r}... is cut at {name[offset:offset + 20]!r}")
                break
    scroll_bars = [obj for obj in walk(page) if describe(obj)[0] == "scroll bar"
                   and obj.getState().contains(pyatspi.STATE_SHOWING)
                   and extents(obj)[3] >= ph - 2]
    _, fy0, _, fh0 = extents(frame)
    screen = screen_height()
    if scroll_bars and screen is not None and fy0 + fh0 < screen:
        problems.append(f"the General page scrolls though the window ({fh0} high) could grow "
                        f"on a screen {screen} high")
    for obj in walk(frame):
        role, name, _ = describe(obj)
        if role == "table" and extents(obj)[3] < LEAST_LIST_HEIGHT:
            problems.append(f"list {name!r} is {extents(obj)[3]} high")
    return problems


def main():
    pid = int(os.environ["ORVANE_PID"])
    log_path = os.environ["ORVANE_PROGRAM_LOG"]
    problems = []

    focused = read_until(lambda: program_focus(pid), SOURCE, WAIT_SECONDS, 0.1)
    if focused != SOURCE:
        problems.append(f"focus on {focused!r}, expected {SOURCE!r}")
    time.sleep(SETTLE_SECONDS)
    problems.extend(layout_problems(pid))

    with open(log_path, encoding="utf-8", errors="replace") as log:
        output = log.read()
    warnings = [line for line in output.splitlines()
                if "-WARNING" in line or "-CRITICAL" in line]
    if warnings:
        problems.append("the toolkit warned: " + " | ".join(warnings))

    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print("ok: started quietly, focus on the source script field, the General page whole "
              "or scrolling at its top")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
