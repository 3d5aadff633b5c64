"""What a screen-reader user hears from the running program, path by path.

Run by run_atspi.sh --wm --speech --test-starts-program: this script starts
the program itself (ORVANE_PROGRAM) under a window manager, with its speech
going to the recording back-end (log in ORVANE_SPEECH_LOG), and listens to
the accessibility bus before the window appears. It drives the program with
real key events and records, in order, every focus change (a control's
"focused" state turning on, a repeat on the same control not counted again)
and every spoken text. Each path is then compared with what the user must
hear: one focus change onto the right control, each status spoken once.

The paths fall into groups (keys, boxes, builds, refocus), each starting from a
fresh program; an argument names the one group to run (the test driver runs
them side by side), none runs them all in turn.

Exits non-zero on any mismatch, after printing the recorded timeline of the
path that failed.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

from atspi_tree import application, children, find, program_frame, text_of

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")

# X key codes of the server's default (evdev) keymap.
KEY = {
    "Alt": 64, "Control": 37, "Shift": 50, "Tab": 23, "Return": 36, "Escape": 9,
    "space": 65, "F4": 70, "r": 27, "s": 39, "k": 45, "y": 29,
    "1": 10, "2": 11, "3": 12, "4": 13, "5": 14, "6": 15, "7": 16, "8": 17, "9": 18, "0": 19,
}

# Accessible names of the controls the paths land on.
SOURCE = "Source Python script path"
PYTHON = "Python executable path"
PYTHON_BROWSE = "Browse for Python executable"
VENV_BROWSE = "Choose virtual environment"
COPY_ONE_LINE = "Copy One Line"
PACKAGE = "Package name to collect"
CHECK_PACKAGES = "Check all collected packages"
INCLUDE_MODULE = "Module to force include"
DATA_LIST = "Included data files and directories list"
CYTHON = "Enable Cython pre-build"
OUTPUT = "Build process output"
SAVE = "Save compile batch file"
ENVIRONMENT = "Build environment variables"
TARGETS = [SOURCE, PACKAGE, INCLUDE_MODULE, DATA_LIST, CYTHON, OUTPUT]

# How long the program may take to answer a key, and how long nothing more
# may happen afterwards for a path to count as finished.
ANSWER_SECONDS = 20
QUIET_SECONDS = 0.6
BUILD_SECONDS = 60


class Recorder:
    """Focus changes from the accessibility bus, speech from the recorder's log."""

    def __init__(self, pid, speech_log):
        self.pid = pid
        self.speech_log = speech_log
        self.speech_offset = 0
        self.timeline = []  # (time, "focus" | "speak", text)
        self.last_focus = None
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")

    def on_focus(self, event):
        if event.detail1 != 1:
            return
        try:
            source = event.source
            app = source.get_application()
            if app is not None and app.get_process_id() != self.pid:
                return
            role, name = source.getRoleName(), source.name or ""
            identity = (getattr(source, "path", None), role, name)
        except Exception:
            return
        # The toolkit reports one focus change more than once: a change is a
        # control other than the one that had focus.
        if identity == self.last_focus:
            return
        self.last_focus = identity
        self.timeline.append((time.monotonic(), "focus", f"{role}: {name}"))

    def forget_focus(self):
        """Counts the next focus change even when it lands on the control
        that has focus now: the window taking focus back onto it is heard."""
        self.last_focus = None

    def read_speech(self):
        try:
            with open(self.speech_log, encoding="utf-8") as log:
                log.seek(self.speech_offset)
                data = log.read()
        except FileNotFoundError:
            return
        complete = data[: data.rfind("\n") + 1]
        self.speech_offset += len(complete.encode("utf-8"))
        for line in complete.splitlines():
            entry = json.loads(line)
            if entry["kind"] == "speak":
                self.timeline.append((entry["t"], "speak", entry["text"]))
        self.timeline.sort(key=lambda item: item[0])

    def pump(self, seconds=0.05):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            self.read_speech()
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def mark(self):
        self.pump()
        return len(self.timeline)

    def since(self, mark):
        return [(kind, text) for _, kind, text in self.timeline[mark:]]

    def wait_for(self, mark, done, seconds=ANSWER_SECONDS):
        """Waits until done(events since mark) holds, then until nothing more
        arrives for a moment; returns the events since mark."""
        deadline = time.monotonic() + seconds
        while not done(self.since(mark)):
            if time.monotonic() > deadline:
                break
            self.pump()
        count = -1
        while count != len(self.timeline):
            count = len(self.timeline)
            self.pump(QUIET_SECONDS)
        return self.since(mark)


def press(*names):
    """Presses the keys together (modifiers first) and releases them."""
    codes = [KEY[name] for name in names]
    for code in codes[:-1]:
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(codes[-1], None, Atspi.KeySynthType.PRESSRELEASE)
    for code in reversed(codes[:-1]):
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)


def press_held(recorder, seconds, *names):
    """Presses the keys together and holds them for a moment, as a hand does
    (a key released at once ends a window manager's hold on the keyboard
    before the manager has even acted on it)."""
    codes = [KEY[name] for name in names]
    for code in codes:
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
    recorder.pump(seconds)
    for code in reversed(codes):
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)


def type_text(text):
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)


def find_waiting(recorder, root, name, role=None):
    """find() right after a key the program is still answering: a tree read
    while it changes can lack the control for a moment, so the search is
    repeated, with the bus pumped, until the control turns up."""
    deadline = time.monotonic() + ANSWER_SECONDS
    while True:
        obj = find(root, name, role)
        if obj is not None:
            return obj
        if time.monotonic() > deadline:
            raise RuntimeError(f"no {role or 'control'} named {name!r}")
        recorder.pump()


def set_text(root, name, value):
    find(root, name, "text").queryEditableText().setTextContents(value)


def focus(recorder, root, name):
    """Puts focus on a control (as Tab would) and waits until it has it."""
    target = find_waiting(recorder, root, name)
    target.queryComponent().grabFocus()
    deadline = time.monotonic() + ANSWER_SECONDS
    while not target.getState().contains(pyatspi.STATE_FOCUSED):
        if time.monotonic() > deadline:
            raise RuntimeError(f"{name!r} did not take focus")
        recorder.pump()
    recorder.wait_for(recorder.mark(), lambda events: True)


def focus_on(name, role="text"):
    return ("focus", f"{role}: {name}")


def speak(text):
    return ("speak", text)


def focus_changes(events):
    return [event for event in events if event[0] == "focus"]


def speech(events):
    return [event for event in events if event[0] == "speak"]


class Paths:
    def __init__(self, recorder):
        self.recorder = recorder
        self.failures = []
        self.count = 0
        self.started = time.monotonic()

    def check(self, title, events, expected_focus, expected_speech, extra=None):
        """expected_* are lists of events, or a function of the list giving a
        problem text (or None)."""
        self.count += 1
        now = time.monotonic()
        title = f"{title} ({now - self.started:.1f} s)"
        self.started = now
        problems = []
        for label, actual, expected in (("focus changes", focus_changes(events), expected_focus),
                                        ("spoken texts", speech(events), expected_speech)):
            if callable(expected):
                problem = expected(actual)
                if problem:
                    problems.append(f"{label}: {problem}")
            elif actual != expected:
                problems.append(f"{label}: {actual!r}, expected {expected!r}")
        if extra:
            problems.extend(extra)
        if problems:
            self.failures.append(title)
            print(f"FAIL {title}")
            for problem in problems:
                print(f"    {problem}")
            print("    timeline:")
            for kind, text in events:
                print(f"      {kind:5} {text}")
        else:
            print(f"ok   {title}")


def ends_on(name, role="text", via=None):
    """Focus changes that end on `name`, passing only through controls of
    another window (`via`: their names, in order)."""
    def problem(actual):
        expected = [focus_on(*v) for v in (via or [])] + [focus_on(name, role)]
        if actual != expected:
            return f"{actual!r}, expected {expected!r}"
        return None
    return problem


def main():
    groups = sys.argv[1:] or list(GROUPS)
    unknown = [group for group in groups if group not in GROUPS]
    if unknown:
        print(f"no group of paths named {unknown!r}; there are {list(GROUPS)!r}")
        return 2
    program = os.environ["ORVANE_PROGRAM"]
    speech_log = os.environ["ORVANE_SPEECH_LOG"]
    program_log = os.environ.get("ORVANE_PROGRAM_LOG", os.devnull)
    work = tempfile.mkdtemp(prefix="orvane-announce-")
    script = os.path.join(work, "hello.py")
    with open(script, "w", encoding="utf-8") as out:
        out.write("print('hello')\n")

    env = dict(os.environ)
    env["GTK_A11Y"] = "atk"
    env.pop("NO_AT_BRIDGE", None)
    # The interpreter finds the stand-in builders (the real ones are not
    # installable here); the builds' own settings come from the form.
    env["PYTHONPATH"] = os.path.join(FIXTURES, "standins")

    recorder = None
    child = None
    with open(program_log, "ab") as log:
        child = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        recorder = Recorder(child.pid, speech_log)
        paths = Paths(recorder)
        run_paths(paths, recorder, child, script, groups)
    finally:
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        shutil.rmtree(work, ignore_errors=True)

    if paths.failures:
        print(f"\n{len(paths.failures)} of {paths.count} paths failed: {paths.failures}")
        return 1
    print(f"\nok: {paths.count} paths")
    return 0


def run_paths(paths, recorder, child, script, groups):
    # Start-up: the window comes up with focus on the source script field
    # and says nothing ("Ready." is shown, not spoken).
    mark = 0
    events = recorder.wait_for(mark, lambda e: focus_on(SOURCE) in e)
    paths.check("start-up", events, ends_on(SOURCE), [])
    frame = program_frame(child.pid)
    for group in groups:
        GROUPS[group](paths, recorder, child, frame, script)


def key_paths(paths, recorder, child, frame, script):
    # Alt+1 to Alt+6 from several places: one focus change each, onto the
    # page's target, nothing spoken.
    def alt(digit, title, target):
        mark = recorder.mark()
        press("Alt", digit)
        events = recorder.wait_for(mark, lambda e: any(kind == "focus" for kind, _ in e))
        role = {DATA_LIST: "table", CYTHON: "check box"}.get(target, "text")
        paths.check(title, events, [focus_on(target, role)], [])

    # From each page's target to the next page (Alt+6 first: a page never
    # shown before).
    alt("6", "Alt+6 from the source field (first visit)", OUTPUT)
    for digit in "12345":
        alt(digit, f"Alt+{digit} from the build output", TARGETS[int(digit) - 1])
        alt("6", f"Alt+6 from {TARGETS[int(digit) - 1]}", OUTPUT)
    # From a button that was the last control used on its page: the toolkit
    # would go back to it when the page is shown again.
    alt("2", "Alt+2 to the Packages page", PACKAGE)
    focus(recorder, frame, CHECK_PACKAGES)
    alt("1", "Alt+1 from the Check All Packages button", SOURCE)
    alt("2", "Alt+2 back to the page last left on its button", PACKAGE)
    # From the bottom row, outside the notebook.
    focus(recorder, frame, SAVE)
    alt("5", "Alt+5 from the Save button", CYTHON)
    focus(recorder, frame, SAVE)
    alt("1", "Alt+1 from the Save button", SOURCE)
    # The page already shown: focus goes back to its target.
    focus(recorder, frame, PYTHON)
    alt("1", "Alt+1 on the page already shown", SOURCE)

    # Alt+7: the message once, focus unchanged.
    mark = recorder.mark()
    press("Alt", "7")
    events = recorder.wait_for(mark, lambda e: any(kind == "speak" for kind, _ in e))
    paths.check("Alt+7", events, [], [speak("No tab is assigned to Alt+7.")])


def box_paths(paths, recorder, child, frame, script):
    # An error box closed: the message is spoken once; focus goes to the box
    # and comes back to the control that had it (the remembered control).
    set_text(frame, PYTHON, "/usr/bin/python3")
    focus(recorder, frame, SOURCE)
    mark = recorder.mark()
    press("Control", "s")
    message = "Choose an existing source Python script or PyInstaller spec file."
    events = recorder.wait_for(mark, lambda e: speak(message) in e and
                               any(kind == "focus" for kind, _ in e))
    box = [obj for obj in children(application(child.pid))
           if obj.getRoleName() in ("alert", "dialog")]
    box_names = [obj.name for obj in box]
    press("Return")
    events = recorder.wait_for(mark, lambda e: e[-1:] == [focus_on(SOURCE)])
    paths.check("error box closed", events, ends_on(SOURCE, via=[("OK", "push button")]),
                [speak(message)],
                [] if box_names == ["Builder Error"] else
                [f"message boxes named {box_names!r}, expected ['Builder Error']"])

    # A chooser closed with a choice: its status is spoken once, focus comes
    # back to the button that opened it.
    focus(recorder, frame, PYTHON_BROWSE)
    mark = recorder.mark()
    press("space")
    recorder.wait_for(mark, lambda e: any(kind == "focus" for kind, _ in e))
    type_text("/usr/bin/python3")
    recorder.pump(0.5)
    press("Return")
    events = recorder.wait_for(mark, lambda e: speak("Python interpreter selected.") in e and
                               e[-1:] == [focus_on(PYTHON_BROWSE, "push button")])
    chooser_focus = [e for e in focus_changes(events)]
    paths.check("chooser closed with a choice", events,
                lambda actual: None if actual[-1:] == [focus_on(PYTHON_BROWSE, "push button")]
                and focus_on(PYTHON_BROWSE, "push button") not in actual[:-1]
                else f"{actual!r}, expected to end on the browse button only",
                [speak("Python interpreter selected.")],
                [] if chooser_focus else ["the chooser never took focus"])

    set_text(frame, SOURCE, script)

    # The save chooser proposes a name and selects it: a name typed over it
    # replaces all of it, whether typed with the extension or without.
    folder = os.path.dirname(script)
    saved = []
    for typed, name in (("first.bat", "first.bat"), ("second", "second.bat")):
        focus(recorder, frame, SOURCE)
        mark = recorder.mark()
        press("Control", "s")
        recorder.wait_for(mark, lambda e: any(kind == "focus" for kind, _ in e))
        type_text(typed)
        recorder.pump(0.5)
        press("Return")
        status = f"Batch file saved: {name}."
        events = recorder.wait_for(mark, lambda e: speak(status) in e)
        press("Return")  # the message box that lists the saved files
        recorder.wait_for(mark, lambda e: e[-1:] == [focus_on(SOURCE)])
        saved.append(name)
        written = sorted(entry for entry in os.listdir(folder) if entry.endswith(".bat"))
        paths.check(f"save chooser, {typed!r} typed over the proposed name", events,
                    lambda actual: None, [speak(status)],
                    [] if written == sorted(saved) else
                    [f"batch files {written!r}, expected {sorted(saved)!r}"])



def build_paths(paths, recorder, child, frame, script):
    # Builds: the end status once; focus on the build output (once, when the
    # build starts) and left there at the end.
    set_text(frame, PYTHON, "/usr/bin/python3")
    set_text(frame, SOURCE, script)

    def build(title, environment, end_status, stop=False, progress=None):
        set_text(frame, ENVIRONMENT, environment)
        focus(recorder, frame, SOURCE)
        mark = recorder.mark()
        press("Control", "r")
        if stop:
            output = find_waiting(recorder, frame, OUTPUT, "text")
            recorder.wait_for(mark, lambda e: speak("Build started.") in e and
                              "standin-grandchild-pid" in text_of(output))
            press("Control", "k")
        events = recorder.wait_for(mark, lambda e: speak(end_status) in e, BUILD_SECONDS)
        expected_speech = [speak("Build started.")]
        if stop:
            expected_speech.append(speak("Stopping build."))
        expected_speech.append(speak(end_status))
        # The progress label reads as what it shows now.
        extra = []
        if progress and find(frame, progress, "label") is None:
            extra.append(f"no label reads {progress!r}")
        paths.check(title, events, [focus_on(OUTPUT)], expected_speech, extra)

    build("a build that succeeds", "", "Build completed successfully.",
          progress="Progress: completed successfully")
    build("a build that fails", "ORVANE_STANDIN_EXIT=3", "Build failed with exit code 3.",
          progress="Progress: failed with exit code 3")
    build("a build that is stopped", "ORVANE_STANDIN_SLEEP=120", "Build failed with exit code 1.",
          stop=True)

    # Closing the window during a build and answering Yes: "Stopping build."
    # once, the build's process tree ended, the program gone.
    set_text(frame, ENVIRONMENT, "ORVANE_STANDIN_SLEEP=120")
    focus(recorder, frame, SOURCE)
    mark = recorder.mark()
    press("Control", "r")
    output = find_waiting(recorder, frame, OUTPUT, "text")
    recorder.wait_for(mark, lambda e: "standin-grandchild-pid" in text_of(output).split(
        "=== Build started ===")[-1])
    last_run = text_of(output).split("=== Build started ===")[-1]
    grandchild = int(last_run.split("standin-grandchild-pid: ")[1].split()[0])
    mark = recorder.mark()
    recorder.forget_focus()
    press_held(recorder, 0.2, "Alt", "F4")
    recorder.wait_for(mark, lambda e: any(kind == "focus" for kind, _ in e))
    question = [obj.name for obj in children(application(child.pid))
                if obj.getRoleName() in ("alert", "dialog")]
    press("Alt", "y")
    deadline = time.monotonic() + ANSWER_SECONDS
    while child.poll() is None and time.monotonic() < deadline:
        recorder.pump(0.1)
    recorder.pump(QUIET_SECONDS)
    events = recorder.since(mark)
    problems = []
    if question != ["Build Running"]:
        problems.append(f"question boxes named {question!r}, expected ['Build Running']")
    if child.poll() is None:
        problems.append("the program did not end")
    deadline = time.monotonic() + 10
    while process_alive(grandchild) and time.monotonic() < deadline:
        time.sleep(0.1)
    if process_alive(grandchild):
        problems.append(f"the build's process {grandchild} outlived the program")
        os.kill(grandchild, signal.SIGKILL)
    # The question is the first thing heard: the window does not take focus
    # back onto its control between the key and the box.
    paths.check("close with Yes during a build", events,
                lambda actual: None if actual[:1] == [focus_on("No", "push button")]
                else f"{actual!r}, expected to start on the question's No",
                [speak("Stopping build.")], problems)


def refocus_paths(paths, recorder, child, frame, script):
    # A chooser closed on a folder that is not a virtual environment: the
    # error box is the first thing heard, not the button behind it.
    not_a_venv = os.path.dirname(script)
    focus(recorder, frame, VENV_BROWSE)
    mark = recorder.mark()
    press("space")
    recorder.wait_for(mark, lambda e: any(kind == "focus" for kind, _ in e))
    chooser_mark = recorder.mark()
    # "/" opens the chooser's location field, which then takes the rest.
    type_text("/")
    recorder.pump(0.5)
    type_text(not_a_venv.lstrip("/") + "/")
    recorder.pump(0.5)
    press("Return")
    message = "That directory does not appear to be a Python virtual environment."
    recorder.wait_for(mark, lambda e: speak(message) in e and
                      focus_on("OK", "push button") in recorder.since(chooser_mark))
    press("Return")
    events = recorder.wait_for(mark, lambda e: e[-1:] == [focus_on(VENV_BROWSE, "push button")])
    after_chooser = focus_changes(recorder.since(chooser_mark))

    def box_first(actual):
        expected = [focus_on("OK", "push button"), focus_on(VENV_BROWSE, "push button")]
        if after_chooser[-2:] != expected or focus_on(VENV_BROWSE, "push button") in after_chooser[:-2]:
            return f"after the chooser {after_chooser!r}, expected {expected!r}"
        return None
    paths.check("venv chooser closed on a folder that is not one", events, box_first,
                [speak(message)])

    # After a build has ended, an error box closed: focus goes back to the
    # control it came from, once, not to the build output; on the last page
    # too. Each path is repeated: whether the restoration runs before the
    # window manager gives the window back its focus is a matter of timing.
    set_text(frame, PYTHON, "/usr/bin/python3")
    set_text(frame, SOURCE, script)
    focus(recorder, frame, SOURCE)
    mark = recorder.mark()
    press("Control", "r")
    recorder.wait_for(mark, lambda e: speak("Build completed successfully.") in e, BUILD_SECONDS)
    set_text(frame, SOURCE, "")
    message = "Choose an existing source Python script or PyInstaller spec file."

    def error_box(title, target, role):
        mark = recorder.mark()
        press("Control", "s")
        recorder.wait_for(mark, lambda e: speak(message) in e and
                          focus_on("OK", "push button") in e)
        press("Return")
        # Done once focus has left the box's button, wherever it went.
        events = recorder.wait_for(mark, lambda e: focus_changes(e)[-1:] not in
                                   ([], [focus_on("OK", "push button")]))
        paths.check(title, events, ends_on(target, role, via=[("OK", "push button")]),
                    [speak(message)])

    mark = recorder.mark()
    press("Alt", "1")
    recorder.wait_for(mark, lambda e: focus_on(SOURCE) in e)
    focus(recorder, frame, PYTHON)
    for run in range(1, REPEATS + 1):
        error_box(f"error box after a build, from the Python field ({run})", PYTHON, "text")
    mark = recorder.mark()
    press("Alt", "6")
    recorder.wait_for(mark, lambda e: focus_on(OUTPUT) in e)
    focus(recorder, frame, COPY_ONE_LINE)
    for run in range(1, REPEATS + 1):
        error_box(f"error box on the last page, from Copy One Line ({run})", COPY_ONE_LINE,
                  "push button")


# Runs of each path whose outcome depends on timing.
REPEATS = 20

GROUPS = {"keys": key_paths, "boxes": box_paths, "builds": build_paths,
          "refocus": refocus_paths}


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie has ended; only its parent has not collected it yet.
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(main())
