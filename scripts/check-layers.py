#!/usr/bin/env python3
"""Checks that the include lines of src/ follow the layer stack.

Every folder directly under src/ is a layer. A file may include headers of its
own folder and of any lower layer; an include of a higher layer, or of another
folder on the same level, is a fault. Inside writers/formats/, one format
folder may not include another: only the format list names them all.
Nothing outside ui/ includes a Qt header.

Usage: check-layers.py [SRC_DIR]      checks SRC_DIR (default: src/ beside this script)
       check-layers.py --self-test    checks the checker on a small made-up tree
Exit status 0 when the tree is clean, 1 with one line per fault otherwise.
"""
import os
import re
import sys
import tempfile

# Bottom to top; folders within one tuple are siblings and may not include
# each other. Keep this in step with the comment in the top CMakeLists.txt.
STACK = [
    ("base",),
    ("services",),
    ("parsing", "dialects", "odbc"),
    ("rows",),
    ("model",),
    ("writers", "source"),
    ("engine",),
    ("app", "batch"),
    ("ui",),
    ("main",),
]
LEVEL = {folder: level for level, folders in enumerate(STACK) for folder in folders}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT_INCLUDE = re.compile(r'^\s*#\s*include\s*<(Q[A-Za-z]+(/[^>]*)?)>')
FORMATS_PREFIX = ("writers", "formats")
# The one file allowed to name every format folder.
FORMAT_LIST_FILES = {"writers/formats/FileFormats.cpp", "writers/formats/FileFormats.h"}


def format_folder(parts):
    """The format folder name of a path split into parts, or None."""
    if len(parts) >= 4 and tuple(parts[:2]) == FORMATS_PREFIX:
        return parts[2]
    return None


def check_tree(src_dir):
    faults = []
    for dirpath, _, files in os.walk(src_dir):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src_dir).replace(os.sep, "/")
            parts = rel.split("/")
            if len(parts) < 2:
                faults.append(f"{rel}: source file outside any layer folder")
                continue
            layer = parts[0]
            if layer not in LEVEL:
                faults.append(f"{rel}: folder '{layer}' has no place in the layer stack")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    faults.extend(check_line(rel, parts, layer, lineno, line))
    return faults


def check_line(rel, parts, layer, lineno, line):
    where = f"{rel}:{lineno}"
    qt = QT_INCLUDE.match(line)
    if qt and layer not in ("ui", "main"):
        return [f"{where}: Qt header <{qt.group(1)}> outside ui"]
    m = PROJECT_INCLUDE.match(line)
    if not m:
        return []
    target = m.group(1)
    tparts = target.split("/")
    if len(tparts) < 2:
        return []  # a header beside the file; stays within its folder
    tlayer = tparts[0]
    if tlayer not in LEVEL:
        return [f'{where}: includes "{target}" from unknown folder \'{tlayer}\'']
    if tlayer == layer:
        mine, theirs = format_folder(parts), format_folder(tparts)
        if theirs and mine != theirs and rel not in FORMAT_LIST_FILES:
            return [f'{where}: includes "{target}": one format folder includes another']
        return []
    if LEVEL[tlayer] > LEVEL[layer]:
        return [f'{where}: includes "{target}": {layer} sits below {tlayer}']
    if LEVEL[tlayer] == LEVEL[layer]:
        return [f'{where}: includes "{target}": {layer} and {tlayer} are siblings']
    return []


def self_test():
    cases = [
        # (file, its content, faults expected)
        ("model/A.h", '#include "rows/DataReader.h"\n#include "base/Errors.h"\n', 0),
        ("model/B.h", '#include "model/A.h"\n#include "Local.h"\n', 0),
        ("model/C.cpp", '#include "engine/Outputer.h"\n', 1),
        ("source/D.cpp", '#include "writers/FileWriter.h"\n', 1),
        ("services/E.cpp", '  #  include "app/Application.h"\n', 1),
        ("engine/F.cpp", "#include <QString>\n", 1),
        ("ui/G.cpp", '#include <QWidget>\n#include "engine/Outputer.h"\n', 0),
        ("writers/formats/xml/H.cpp", '#include "writers/formats/txt/TxtWriter.h"\n', 1),
        ("writers/formats/xml/I.cpp", '#include "writers/formats/xml/H.h"\n#include "writers/FileWriter.h"\n', 0),
        ("writers/formats/FileFormats.cpp", '#include "writers/formats/xml/H.h"\n', 0),
        ("gadgets/J.cpp", '#include "base/Errors.h"\n', 1),
        ("rows/K.cpp", '#include "widgets/X.h"\n', 1),
    ]
    failed = 0
    for rel, content, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
            found = check_tree(tmp)
        if len(found) != expected:
            failed += 1
            print(f"self-test {rel}: expected {expected} fault(s), found {len(found)}: {found}")
    print(f"self-test: {len(cases) - failed} of {len(cases)} cases as expected")
    return 1 if failed else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    src_dir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = check_tree(src_dir)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layer stack")
        return 1
    print("include lines follow the layer stack")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
