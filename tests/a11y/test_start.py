"""The start on a desktop: the window comes up with focus on the source
script field, and the toolkit prints no warning on the way.

Run by run_atspi.sh --wm (a window manager, as on a desktop), on the display
size given by its --screen: where the pages do not fit the screen they
scroll, and nothing is squeezed below its least size on the way. Exits
non-zero, with the program's output, when a warning was printed or focus
never arrived.
"""

import os
import sys
import time

import pyatspi

SOURCE = "Source Python script path"
WAIT_SECONDS = 20
# Output printed after focus arrived still belongs to the start.
SETTLE_SECONDS = 1.0


def children(obj):
    result = []
    try:
        count = obj.childCount
    except Exception:
        return result
    for i in range(count):
        try:
            child = obj.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            result.append(child)
    return result


def walk(obj):
    yield obj
    for child in children(obj):
        yield from walk(child)


def focused_name(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for obj in walk(app):
            try:
                if obj.getState().contains(pyatspi.STATE_FOCUSED):
                    return obj.name
            except Exception:
                continue
    return None


def main():
    pid = int(os.environ["ORVANE_PID"])
    log_path = os.environ["ORVANE_PROGRAM_LOG"]
    problems = []

    deadline = time.monotonic() + WAIT_SECONDS
    focused = focused_name(pid)
    while focused != SOURCE and time.monotonic() < deadline:
        time.sleep(0.1)
        focused = focused_name(pid)
    if focused != SOURCE:
        problems.append(f"focus on {focused!r}, expected {SOURCE!r}")
    time.sleep(SETTLE_SECONDS)

    with open(log_path, encoding="utf-8", errors="replace") as log:
        output = log.read()
    warnings = [line for line in output.splitlines()
                if "-WARNING" in line or "-CRITICAL" in line]
    if warnings:
        problems.append("the toolkit warned: " + " | ".join(warnings))

    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print("ok: started quietly, focus on the source script field")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
