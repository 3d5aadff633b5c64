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

from atspi_tree import application, focused_name, read_until

SOURCE = "Source Python script path"
WAIT_SECONDS = 20
# Output printed after focus arrived still belongs to the start.
SETTLE_SECONDS = 1.0


def program_focus(pid):
    app = application(pid)
    return focused_name(app) if app is not None else None


def main():
    pid = int(os.environ["ORVANE_PID"])
    log_path = os.environ["ORVANE_PROGRAM_LOG"]
    problems = []

    focused = read_until(lambda: program_focus(pid), SOURCE, WAIT_SECONDS, 0.1)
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
