#!/usr/bin/env python3
"""Checks that the layers of src/ depend on each other downward only.

Usage: check-layers.py [project folder]   (default: the folder above this script)

Every quoted include of another layer's header ("platform/process.h") is an
edge from the including file's layer to that layer. The run fails when
- an edge points up or sideways (the order below, from DESIGN.md);
- a layer includes a layer that its library in CMakeLists.txt does not link
  directly, or links a layer it never includes;
- a layer's headers include a layer that it links PRIVATE only (code that
  includes the header then depends on that layer too).
- a reusable widget (ui/widgets/) includes a file of the main window
  (ui/frame/): the widgets know nothing of the frame.
Files outside the layer folders (src/main.cpp) are left out.
"""

import pathlib
import re
import sys

# Lower ranks are further down; a layer may include only layers of a lower
# rank. Layers of the same rank are independent of each other: the services
# reach the window only through interfaces that they or base own, and share
# with it only what lies below both (the sizes taken from text, layout/).
RANKS = {
    "text": 0,
    "base": 1,
    "platform": 2,
    "model": 2,
    "layout": 2,
    "runner": 3,
    "ui": 4,
    "services": 4,
    "app": 5,
}

INCLUDE = re.compile(r'^[ \t]*#\s*include\s+"([a-z_]+)/[^"]*"', re.MULTILINE)
LAYER_CALL = re.compile(r"^\s*orvane_layer\(([^)]*)\)", re.MULTILINE | re.DOTALL)


def read_links(cmake_lists):
    """{layer folder: {linked layer folder: "PUBLIC" or "PRIVATE"}}"""
    text = re.sub(r"#[^\n]*", "", cmake_lists.read_text(encoding="utf-8"))
    targets = {}
    raw = {}
    for call in LAYER_CALL.finditer(text):
        words = call.group(1).split()
        if len(words) < 2:
            continue
        target, folder = words[0], words[1]
        targets[target] = folder
        scope = "PRIVATE"  # target_link_libraries' plain form
        links = {}
        for word in words[2:]:
            if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                scope = word
            else:
                links[word] = scope
        raw[folder] = links
    return {
        folder: {targets[t]: scope for t, scope in links.items() if t in targets}
        for folder, links in raw.items()
    }


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    src = root / "src"
    links = read_links(root / "CMakeLists.txt")
    faults = []

    missing = sorted(set(RANKS) ^ set(links))
    if missing:
        faults.append(f"CMakeLists.txt and this script disagree on the layers: {', '.join(missing)}")

    included = {layer: set() for layer in RANKS}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in RANKS:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target == "ui" and layer == "ui" and path.relative_to(src).parts[1] == "widgets":
                header = re.match(r'[^"]*"ui/([a-z_]+)/', text[match.start():])
                if header and header.group(1) == "frame":
                    line = text.count(chr(10), 0, match.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: ui/widgets/ includes ui/frame/")
            if target not in RANKS or target == layer:
                continue
            where = f"{path.relative_to(root)}:{text.count(chr(10), 0, match.start()) + 1}"
            included[layer].add(target)
            if RANKS[target] >= RANKS[layer]:
                faults.append(f"{where}: {layer}/ includes {target}/, which is not below it")
            link = links.get(layer, {}).get(target)
            if link is None:
                faults.append(f"{where}: {layer}/ includes {target}/ without linking orvane_{target}")
            elif path.suffix == ".h" and link == "PRIVATE":
                faults.append(f"{where}: a header of {layer}/ includes {target}/, linked PRIVATE only")

    for layer, linked in sorted(links.items()):
        for target in sorted(set(linked) - included.get(layer, set())):
            faults.append(f"CMakeLists.txt: orvane_{layer} links orvane_{target}, which it never includes")

    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("layers: every include points down, and the links follow the includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
