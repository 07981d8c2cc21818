#!/usr/bin/env python3
"""Checks that the window's role folders include one another in one direction only.

The leaves, panel/ (side-panel views and lists) and layers/ (what draws in the chart), include no
other folder of app/ but the one header of shared window state. Above them come dialogs/, then
modules/, then the folders that put the parts together: chart_window/, shell/ and update/. An
include from a lower folder to a higher one fails the check.

Usage: check_app_layers.py [source root]
"""
import pathlib
import re
import sys

# Higher ranks may include lower ones; folders of one rank may include each other, except the
# leaves (rank 0), which include nothing of app/ but themselves and the shared state.
RANK = {
    "panel": 0,
    "layers": 0,
    "dialogs": 1,
    "modules": 2,
    "chart_window": 3,
    "shell": 3,
    "update": 3,
}
SHARED_STATE = "app/layers/window_state.h"

INCLUDE = re.compile(r'^\s*#\s*include\s+"(app/([^/"]+)/[^"]+)"', re.MULTILINE)


def runs_up(source_folder, header, header_folder):
    if source_folder not in RANK or header_folder == source_folder:
        return False
    if header_folder not in RANK:
        return True
    if RANK[source_folder] == 0:
        return header != SHARED_STATE
    return RANK[header_folder] > RANK[source_folder]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1])
    failures = []
    for path in sorted((root / "app").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(root).as_posix()
        folder = name.split("/")[1] if name.count("/") >= 2 else None
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
            if runs_up(folder, match.group(1), match.group(2)):
                failures.append(f"{name}: includes {match.group(1)}, a folder above it")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
