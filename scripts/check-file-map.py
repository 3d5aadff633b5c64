#!/usr/bin/env python3
"""Checks that a folder's README.md maps its files: it names every source
file of the folder, and no file that is not there.

Usage: check-file-map.py folder

A name counts when it is written as code (`name.cpp`) in the README.
"""

import pathlib
import re
import sys

NAMED = re.compile(r"`([A-Za-z0-9_]+\.cpp)`")


def main():
    folder = pathlib.Path(sys.argv[1])
    named = set(NAMED.findall((folder / "README.md").read_text(encoding="utf-8")))
    present = {path.name for path in folder.glob("*.cpp")}
    faults = [f"{folder / name}: not in README.md" for name in sorted(present - named)]
    faults += [f"README.md names {name}, which is not in {folder}" for name in sorted(named - present)]
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{folder}: README.md names every file, and only those")
    return 0


if __name__ == "__main__":
    sys.exit(main())
