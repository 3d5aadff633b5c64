#!/usr/bin/env python3
"""Checks that the windows' code gives no size in fixed pixels.

Usage: check-pixel-sizes.py [project folder]   (default: the folder above this script)

The program is per-monitor DPI aware on Windows: a size in pixels stays that
many physical pixels on every monitor and shows less and less as the scale
grows. Sizes come from the text (layout/text_sizes.h) or are given at the
standard scale and scaled (FromDIP). The run fails on a literal number given
as a size, a wrap width, a sizer border or gap, a spacer or a scroll step in
the files of ui/, services/ and app/; a size written inside FromDIP(...) on
the same line is a scaled one and passes.
"""

import pathlib
import re
import sys

FOLDERS = ("ui", "services", "app")
NUMBER = r"-?\d+"
FAULTS = [
    (re.compile(rf"wxSize(?:\s+\w+)?\s*[({{]\s*{NUMBER}\s*,\s*{NUMBER}\s*[)}}]"), "a size in pixels"),
    (re.compile(r"\bWrap\(\s*\d+\s*\)"), "a wrap width in pixels"),
    (re.compile(r"\bwx(?:ALL|LEFT|RIGHT|TOP|BOTTOM)\b[^,()]*,\s*[1-9]\d*\s*\)"),
     "a sizer border in pixels"),
    (re.compile(r"\bAddSpacer\(\s*[1-9]\d*\s*\)"), "a spacer in pixels"),
    (re.compile(r"\bwx(?:Flex)?GridSizer\((?:\s*\d+\s*,)+\s*[1-9]\d*\s*\)"), "a grid gap in pixels"),
    (re.compile(r"\bSetScrollRate\(\s*\d+\s*,\s*[1-9]\d*\s*\)"), "a scroll step in pixels"),
    (re.compile(r"\bSetColumnWidth\(\s*[^,]+,\s*[1-9]\d*\s*\)"), "a column width in pixels"),
]
SCALED = re.compile(r"FromDIP\([^;]*$")


def faults_in(path, root):
    found = []
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        code = line.split("//", 1)[0]
        for pattern, what in FAULTS:
            match = pattern.search(code)
            if match and not SCALED.search(code[: match.start()]):
                found.append(f"{path.relative_to(root)}:{number}: {what}: {match.group(0)}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []
    for folder in FOLDERS:
        for path in sorted((root / "src" / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                faults += faults_in(path, root)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("pixel sizes: every size of the windows comes from their text or is scaled")
    return 0


if __name__ == "__main__":
    sys.exit(main())
