#!/usr/bin/env python3
"""Fails when an include crosses the layers the way docs/architecture.md forbids:
a file of the core library includes a header of the UI library or a Qt Widgets header, or a
folder includes a folder above it in the order below."""
import pathlib
import re
import sys

# Lower folders first; a folder may include its own folder and the folders before it.
ORDER = ["core", "platform", "office", "ui", "sync", "accounts", "records", "residents", "finance",
         "dashboard", "maintenance", "forms",
         "certificates", "documents", "assistant", "utilities", "admin", "shell", "cli", "app"]

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
widgets_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None

# Which library each source file is compiled into, from the folders' CMakeLists.
library_of = {}
block = re.compile(r"target_sources\((helintong_core|helintong_ui)\s+PRIVATE(.*?)\)", re.S)
for cmake in src.glob("*/CMakeLists.txt"):
    for library, files in block.findall(cmake.read_text()):
        for name in files.split():
            library_of[(cmake.parent / name).resolve()] = library


def library(path):
    """The library of a source file or of the header beside it."""
    for candidate in (path, path.with_suffix(".cpp")):
        if candidate.resolve() in library_of:
            return library_of[candidate.resolve()]
    return None


include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
problems = []
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    folder = path.relative_to(src).parts[0]
    if folder not in ORDER:
        problems.append(f"{path}: folder {folder} has no place in the layer order")
        continue
    core = library(path) == "helintong_core"
    for kind, name in include.findall(path.read_text(encoding="utf-8")):
        if kind == "<":
            widget_header = name.startswith("QtWidgets/") or (
                widgets_dir is not None and (widgets_dir / name).exists())
            if core and widget_header:
                problems.append(f"{path}: core file includes the widget header <{name}>")
            continue
        target_folder = name.split("/")[0]
        if target_folder not in ORDER:
            continue
        if ORDER.index(target_folder) > ORDER.index(folder):
            problems.append(f"{path}: {folder}/ includes {name} of the upper folder {target_folder}/")
        if core and library(src / name) == "helintong_ui":
            problems.append(f"{path}: core file includes the UI header {name}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
