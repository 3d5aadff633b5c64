"""What a screen reader finds in the running program, read through AT-SPI.

Run by run_atspi.sh, which starts the program (its process id in ORVANE_PID)
and waits until its main window is on the accessibility bus. Every named
control must carry its name as accessible name and its help text as
accessible description, with the role a screen reader announces. Exits
non-zero on any mismatch, after printing what it found.
"""

import os
import sys

from atspi_tree import children, describe, find, program_frame, read_until, text_of, walk

# Controls of each page: (role, accessible name, description). An empty
# description means the control has no help text and must show none. A label
# reads as the text it shows (compared here without its line breaks).
PAGES = [
    ("General", "General build settings page",
     "Choose the builder, interpreter, output, and common build options.", [
         ("radio button", "Builder Nuitka", ""),
         ("radio button", "Builder PyInstaller", ""),
         ("label", "Python executable:", ""),
         ("text", "Python executable path", ""),
         ("push button", "Browse for Python executable", ""),
         ("label", "Virtual environment:", ""),
         ("text", "Virtual environment directory",
          "Choosing a virtual environment automatically uses its Python interpreter."),
         ("push button", "Choose virtual environment", ""),
         ("label", "Source script:", ""),
         ("text", "Source Python script path", ""),
         ("push button", "Browse for source script", ""),
         ("label", "Output directory:", ""),
         ("text", "Build output directory", ""),
         ("push button", "Browse for output directory", ""),
         ("label", "Working directory:", ""),
         ("text", "Build working directory",
          "Used for spec files and relative paths. Defaults to the source directory."),
         ("push button", "Browse for build working directory", ""),
         ("label", "Output file name:", ""),
         ("text", "Output file name",
          "Optional executable or application name. Do not include a directory."),
         ("label", "Application icon:", ""),
         ("text", "Application icon path", "Optional icon. ICO is recommended on Windows."),
         ("push button", "Browse for application icon", ""),
         ("radio button", "Output mode one file", ""),
         ("radio button", "Output mode one directory", ""),
         ("check box", "No console window", ""),
         ("check box", "Clean before building", ""),
         ("check box", "Automatically accept Nuitka downloads", ""),
         ("check box", "Show detailed build progress", ""),
         ("label", "Packages, included and excluded modules, data files and Cython sources are "
          "set on the Packages, Modules, Data Files and Cython pages. The options below are "
          "passed to the builder exactly as typed, and the variables apply to the build "
          "process only.", ""),
         ("text", "Extra command line options",
          "Only use this for builder options that are not available elsewhere in the "
          "application."),
         ("text", "Build environment variables",
          "Variables apply only to the build process and are not saved into the executable."),
     ]),
    ("Packages", "Packages page",
     "Add complete packages and check whether they are installed.", [
         ("label", "Add a package when you want the builder to collect the complete package "
          "and its related resources.", ""),
         ("label", "Package name:", ""),
         ("text", "Package name to collect",
          "Examples include requests, numpy, or wx. A package usually contains multiple "
          "modules."),
         ("push button", "Add package", ""),
         ("push button", "Check all collected packages", ""),
         ("table", "Collected packages list", "Press Delete to remove the selected package."),
         ("push button", "Remove selected package", ""),
         ("text", "Additional module search paths", ""),
         ("text", "Nuitka package data patterns", ""),
         ("text", "Nuitka data file patterns", ""),
         ("check box", "Qt plugin", ""),
         ("check box", "Tkinter plugin (tk-inter)", ""),
         ("check box", "Multiprocessing plugin", ""),
         ("check box", "Anti-bloat plugin", ""),
     ]),
    ("Modules", "Modules page",
     "Force specific modules to be included, or prevent modules from being bundled.", [
         ("label", "Included modules force imports the builder misses. Excluded modules "
          "prevent unwanted imports from being bundled.", ""),
         ("label", "Use this only when an import is dynamic or the builder fails to detect "
          "it.", ""),
         ("text", "Module to force include",
          "Enter a Python import name such as package.submodule."),
         ("push button", "Add included module", ""),
         ("push button", "Check included modules", ""),
         ("table", "Included modules list",
          "Press Delete to remove the selected included module."),
         ("push button", "Remove selected included module", ""),
         ("label", "Exclude optional or unwanted modules to reduce size or avoid "
          "incompatible imports.", ""),
         ("text", "Module to exclude", "Enter a Python import name such as tkinter or tests."),
         ("push button", "Add excluded module", ""),
         ("table", "Excluded modules list",
          "Press Delete to remove the selected excluded module."),
         ("push button", "Remove selected excluded module", ""),
     ]),
    ("Data Files", "Data files page",
     "Add non-Python files and directories required by the application.", [
         ("label", "Add non-Python files or directories that your application needs at "
          "runtime.", ""),
         ("table", "Included data files and directories list",
          "Press Delete to remove the selected data item."),
         ("push button", "Add data file", ""),
         ("push button", "Add data directory", ""),
         ("push button", "Remove selected data item", ""),
     ]),
    ("Cython", "Cython page",
     "Choose source modules to compile with Cython before packaging.", [
         ("label", "Compile selected Python or PYX modules with Cython before packaging.", ""),
         ("check box", "Enable Cython pre-build",
          "Cython compiles selected Python or PYX modules before Nuitka or PyInstaller "
          "packages them."),
         ("table", "Cython source modules list",
          "Press Delete to remove the selected Cython source."),
         ("push button", "Add Cython source", ""),
         ("push button", "Remove selected Cython source", ""),
     ]),
    ("Command and Output", "Command and build output page",
     "Review generated commands and monitor the build.", [
         ("text", "Generated build commands preview", ""),
         ("push button", "Copy One Line", ""),
         ("push button", "Copy CMD Caret Format", ""),
         ("push button", "Validate Builder", ""),
         ("label", "Progress: idle", ""),
         ("progress bar", "Build progress", ""),
         ("text", "Build process output", ""),
     ]),
]

# Column headings of the lists, as a screen reader announces them.
LIST_COLUMNS = {
    "Collected packages list": ["Package", "Status in selected environment"],
    "Included modules list": ["Module", "Status"],
    "Excluded modules list": ["Module"],
    "Included data files and directories list": ["Type", "Source", "Destination"],
    "Cython source modules list": ["Python or PYX module"],
}

BOTTOM_BUTTONS = [
    "Save compile batch file",
    "Load builder configuration or PyInstaller spec file",
    "Paste and import Nuitka or PyInstaller command",
    "Clear build output",
    "Stop running build",
    "Run build",
]

# The tree is read again for this long while it is still incomplete.
SETTLE_SECONDS = 10


def column_headings(table_obj):
    try:
        table = table_obj.queryTable()
    except Exception:
        return None
    headings = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        headings.append(describe(header)[1] if header is not None else "")
    return headings


def check(frame):
    """Returns the list of mismatches (empty when all is well)."""
    problems = []
    role, name, _ = describe(frame)
    if name != "Orvane":
        problems.append(f"frame is named {name!r}, expected 'Orvane'")

    everything = list(walk(frame))

    # Every static text reads as the text it shows: a name of its own would
    # hide the text (and every later text of a label that changes).
    for obj in everything:
        role, name, _ = describe(obj)
        if role != "label":
            continue
        try:
            shown = text_of(obj)
        except Exception:
            shown = None
        if shown is not None and name != shown:
            problems.append(f"label showing {shown!r} reads as {name!r}")

    status_bars = [o for o in everything if describe(o)[0] == "status bar"]
    if [describe(o)[1] for o in status_bars] != ["Ready."]:
        problems.append("status bars found: "
                        f"{[describe(o)[1] for o in status_bars]!r}, expected ['Ready.']")

    tab_lists = [o for o in everything if describe(o)[0] == "page tab list"]
    if len(tab_lists) != 1:
        problems.append(f"expected one page tab list, found {len(tab_lists)}")
        return problems
    notebook = tab_lists[0]
    if describe(notebook)[1] != "Build settings notebook":
        problems.append(f"page tab list is named {describe(notebook)[1]!r}")
    tabs = [c for c in children(notebook) if describe(c)[0] == "page tab"]
    tab_names = [describe(t)[1] for t in tabs]
    expected_tabs = [page[0] for page in PAGES]
    if tab_names != expected_tabs:
        problems.append(f"page tabs are {tab_names!r}, expected {expected_tabs!r}")
        return problems

    notebook_objects = set()
    for tab, (label, page_name, page_help, controls) in zip(tabs, PAGES):
        inside = list(walk(tab))
        notebook_objects.update(id(o) for o in inside)
        # The page panel may sit inside a scroll pane of the tab.
        found_page = [describe(o) for o in inside if describe(o)[0] == "panel"]
        if ("panel", page_name, page_help) not in found_page:
            problems.append(f"page {label!r}: expected panel {page_name!r} with description "
                            f"{page_help!r}, found panels {found_page!r}")
        by_role_name = {}
        for o in inside:
            r, n, d = describe(o)
            # A text wrapped to the page's width reads with its line breaks,
            # which fall where the width puts them.
            if r == "label":
                n = n.replace("\n", " ")
            by_role_name.setdefault((r, n), []).append((o, d))
        for c_role, c_name, c_help in controls:
            matches = by_role_name.get((c_role, c_name), [])
            if not matches:
                same_name = [describe(o) for o in inside if describe(o)[1] == c_name]
                problems.append(f"page {label!r}: no {c_role} named {c_name!r}"
                                + (f" (found {same_name!r})" if same_name else ""))
                continue
            descriptions = [d for _, d in matches]
            if c_help not in descriptions:
                problems.append(f"page {label!r}: {c_role} {c_name!r} has description "
                                f"{descriptions!r}, expected {c_help!r}")
            if c_role == "table" and c_name in LIST_COLUMNS:
                headings = column_headings(matches[0][0])
                if headings != LIST_COLUMNS[c_name]:
                    problems.append(f"page {label!r}: table {c_name!r} has column headings "
                                    f"{headings!r}, expected {LIST_COLUMNS[c_name]!r}")

    # The bottom buttons: outside the notebook, in this order.
    buttons = [describe(o)[1] for o in everything
               if describe(o)[0] == "push button" and id(o) not in notebook_objects]
    if buttons != BOTTOM_BUTTONS:
        problems.append(f"buttons outside the pages are {buttons!r}, expected {BOTTOM_BUTTONS!r}")
    return problems


def table_rows(table_obj):
    """The cells of a table as a screen reader reads them, row by row."""
    table = table_obj.queryTable()
    rows = []
    for row in range(table.nRows):
        cells = []
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            cells.append((describe(cell)[0], describe(cell)[1]) if cell is not None else None)
        rows.append(cells)
    return rows


# Rows added through the program's own controls, as a user would: type into
# the entry, press the Add button. Only adds that open no box are used (an
# AT-SPI action would run a modal dialog's loop inside the bus call).
NEW_ROWS = [
    # (entry, typed, button, table, expected rows)
    ("Package name to collect", "json", "Add package", "Collected packages list",
     [[("table cell", "json"), ("table cell", "Installed")]]),
    ("Module to exclude", "tkinter, json", "Add excluded module", "Excluded modules list",
     [[("table cell", "tkinter")], [("table cell", "json")]]),
]


def check_new_rows(frame):
    """Adds rows through the form and reads them back; returns the mismatches."""
    problems = []
    python = find(frame, "Python executable path", "text")
    if python is None:
        return ["no Python executable field"]
    # The probe of an added package asks Debian's interpreter, which has json.
    python.queryEditableText().setTextContents("/usr/bin/python3")
    for entry_name, typed, button_name, table_name, expected in NEW_ROWS:
        entry = find(frame, entry_name, "text")
        button = find(frame, button_name, "push button")
        table = find(frame, table_name, "table")
        if entry is None or button is None or table is None:
            problems.append(f"{table_name!r}: entry, button or table not found")
            continue
        entry.queryEditableText().setTextContents(typed)
        button.queryAction().doAction(0)
        found = read_until(lambda: table_rows(table), expected, SETTLE_SECONDS)
        if found != expected:
            problems.append(f"{table_name!r}: rows read as {found!r}, expected {expected!r}")
        headings = column_headings(table)
        if headings != LIST_COLUMNS[table_name]:
            problems.append(f"{table_name!r}: column headings {headings!r} after adding rows")
    return problems


def dump(obj, depth=0, out=sys.stdout):
    role, name, description = describe(obj)
    line = f"{'  ' * depth}[{role}] {name!r}"
    if description:
        line += f" ({description!r})"
    print(line, file=out)
    for child in children(obj):
        dump(child, depth + 1, out)


def main():
    pid = int(os.environ["ORVANE_PID"])
    frame = program_frame(pid)
    if frame is None:
        print("the program's frame is not on the accessibility bus", file=sys.stderr)
        return 1

    problems = read_until(lambda: check(frame), [], SETTLE_SECONDS, 0.5)

    if not problems:
        problems = check_new_rows(frame)

    if problems:
        print("Accessibility tree as found:")
        dump(frame)
        print(f"\n{len(problems)} mismatch(es):")
        for problem in problems:
            print(f"  - {problem}")
        return 1
    total = sum(len(page[3]) for page in PAGES)
    print(f"ok: frame, status bar, {len(PAGES)} pages, {total} page controls, "
          f"{len(BOTTOM_BUTTONS)} buttons, {len(NEW_ROWS)} lists with added rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
