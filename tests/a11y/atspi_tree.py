"""Reading the running program's accessibility tree through pyatspi.

Shared by the accessibility tests and run_atspi.sh. Objects of a tree that
changes while it is read may fail any call: the helpers treat such an object
as absent (or nameless) rather than failing the read.
"""

import time

import pyatspi
from gi.repository import Atspi

# A call into the program may wait this long for its answer. At the default
# 0.8 s a loaded machine turns a slow answer into a missing name or child.
Atspi.set_timeout(20000, 15000)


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


def describe(obj):
    """(role name, accessible name, description)."""
    try:
        return obj.getRoleName(), obj.name or "", obj.description or ""
    except Exception:
        return "?", "?", "?"


def application(pid):
    """The accessible application of the process `pid`, or None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def program_frame(pid):
    """The main window (frame) of the process `pid`, or None."""
    app = application(pid)
    if app is None:
        return None
    for child in children(app):
        if describe(child)[0] == "frame":
            return child
    return None


def find(root, name, role=None):
    """The first object below `root` named `name` (and of `role`), or None."""
    for obj in walk(root):
        found_role, found_name, _ = describe(obj)
        if found_name == name and (role is None or found_role == role):
            return obj
    return None


def focused_name(root):
    """The name of the object below `root` that has the keyboard focus, or
    None."""
    for obj in walk(root):
        try:
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                return obj.name
        except Exception:
            continue
    return None


def text_of(obj):
    text = obj.queryText()
    return text.getText(0, text.characterCount)


def read_until(read, expected, seconds, interval=0.2):
    """Calls `read` until it gives `expected` or `seconds` have passed, and
    returns what it gave last: the program may answer before it has caught
    up with the last input."""
    deadline = time.monotonic() + seconds
    found = read()
    while found != expected and time.monotonic() < deadline:
        time.sleep(interval)
        found = read()
    return found
