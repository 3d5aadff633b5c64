"""The error report dialog of the running program, read through AT-SPI.

Run by run_atspi.sh --wm --test-starts-program with a build of the program
that fails once shortly after its window appears (ORVANE_PROGRAM), with a
report address set, so that the report dialog opens. Every control of the
dialog must read with its name and role, none that takes focus may be
nameless, and the description field must have the first key. Escape closes
the dialog without sending; focus comes back to the main window; Alt+F4
then ends the program as a user closes it, with exit code 0.

A second run sends the report to a server that takes it and never answers,
and closes the main window while the report is on its way: the program
ends at once with exit code 0, with no box about the report.
"""

import os
import socket
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import Atspi

from atspi_tree import application, children, describe, find, focused_name, program_frame, walk

TITLE = "Orvane encountered an error"
CONTROLS = [
    ("text", "Email address for error report"),
    ("text", "Error description"),
    ("push button", "Send report"),
    ("push button", "Don't send"),
]
KEY = {"Alt": 64, "Escape": 9, "F4": 70}
WAIT_SECONDS = 30


def wait(read, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        found = read()
        if found:
            return found
        time.sleep(0.1)
    raise RuntimeError(f"{what}: not seen in {WAIT_SECONDS} s")


def report_dialog(pid):
    app = application(pid)
    if app is None:
        return None
    for window in children(app):
        # The toolkit gives its dialog windows the role of a frame.
        if describe(window)[1] == TITLE:
            return window
    return None


def focusable_without_name(root):
    found = []
    for obj in walk(root):
        try:
            states = obj.getState()
            if not states.contains(pyatspi.STATE_FOCUSABLE) or not states.contains(pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue
        role, name, _ = describe(obj)
        if not name:
            found.append(role)
    return found


def start_program(url):
    env = dict(os.environ)
    env["GTK_A11Y"] = "atk"
    env.pop("NO_AT_BRIDGE", None)
    env["ORVANE_CRASH_URL"] = url
    log = open(os.environ.get("ORVANE_PROGRAM_LOG", os.devnull), "ab")
    try:
        return subprocess.Popen([os.environ["ORVANE_PROGRAM"]], env=env, stdout=log,
                                stderr=subprocess.STDOUT)
    finally:
        log.close()


def end_program(child):
    if child.poll() is None:
        child.kill()
        child.wait()


def close_with_alt_f4():
    """The window manager's Alt+F4, as a user closes the active window."""
    Atspi.generate_keyboard_event(KEY["Alt"], None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(KEY["F4"], None, Atspi.KeySynthType.PRESS)
    time.sleep(0.2)
    Atspi.generate_keyboard_event(KEY["F4"], None, Atspi.KeySynthType.RELEASE)
    Atspi.generate_keyboard_event(KEY["Alt"], None, Atspi.KeySynthType.RELEASE)


def main_window(pid):
    """The main window, not the report dialog (both read as frames)."""
    app = application(pid)
    if app is None:
        return None
    for window in children(app):
        role, name, _ = describe(window)
        if role == "frame" and name != TITLE:
            return window
    return None


def read_and_leave_the_dialog(problems):
    # Nothing listens there; the dialog is left without sending.
    child = start_program("http://127.0.0.1:9/report")
    try:
        dialog = wait(lambda: report_dialog(child.pid), "the report dialog")
        found = {describe(obj)[:2] for obj in walk(dialog)}
        for control in CONTROLS:
            if control not in found:
                problems.append(f"no {control[0]} named {control[1]!r}; found {sorted(found)!r}")
        nameless = focusable_without_name(dialog)
        if nameless:
            problems.append(f"focusable controls without a name: {nameless!r}")
        first = wait(lambda: focused_name(dialog), "focus in the dialog")
        if first != "Error description":
            problems.append(f"the first key goes to {first!r}, expected 'Error description'")

        Atspi.generate_keyboard_event(KEY["Escape"], None, Atspi.KeySynthType.PRESSRELEASE)
        wait(lambda: report_dialog(child.pid) is None, "the dialog closing on Escape")
        frame = program_frame(child.pid)
        back = wait(lambda: focused_name(frame), "focus back in the main window")
        if back != "Source Python script path":
            problems.append(f"focus came back to {back!r}, expected the source script field")

        close_with_alt_f4()
        try:
            code = child.wait(WAIT_SECONDS)
            if code != 0:
                problems.append(f"the program ended with exit code {code} after Alt+F4")
        except subprocess.TimeoutExpired:
            problems.append("the program did not end on Alt+F4")
    except RuntimeError as failure:
        problems.append(str(failure))
    finally:
        end_program(child)


def close_while_sending(problems):
    # Takes the report and never answers: only the program's own limits
    # (10 s without an answer, 30 s in all) would end the send.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    received = threading.Event()
    held = []

    def take_report():
        connection, _ = listener.accept()
        held.append(connection)
        connection.recv(65536)
        received.set()

    threading.Thread(target=take_report, daemon=True).start()
    child = start_program(f"http://127.0.0.1:{listener.getsockname()[1]}/report")
    try:
        dialog = wait(lambda: report_dialog(child.pid), "the report dialog")
        send = wait(lambda: find(dialog, "Send report", "push button"), "the Send report button")
        send.queryAction().doAction(0)
        wait(received.is_set, "the report at the server")
        frame = wait(lambda: main_window(child.pid), "the main window")
        wait(lambda: focused_name(frame), "focus back in the main window")

        close_with_alt_f4()
        try:
            code = child.wait(WAIT_SECONDS)
            if code != 0:
                problems.append(f"closed while sending, the program ended with exit code {code}")
        except subprocess.TimeoutExpired:
            boxes = [describe(w)[1] for w in children(application(child.pid))]
            problems.append(f"closed while sending, the program did not end; its windows: {boxes!r}")
    except RuntimeError as failure:
        problems.append(f"closed while sending: {failure}")
    finally:
        end_program(child)
        for connection in held:
            connection.close()
        listener.close()


def main():
    problems = []
    read_and_leave_the_dialog(problems)
    close_while_sending(problems)
    if problems:
        for problem in problems:
            print(f"FAIL {problem}")
        return 1
    print(f"ok: report dialog with {len(CONTROLS)} named controls, closed by Escape; "
          "program closed by Alt+F4, also while a report was being sent")
    return 0


if __name__ == "__main__":
    sys.exit(main())
