#!/usr/bin/env python3
"""Checks that the window's role folders include one another in one direction only.

The leaves, panel/ (side-panel views and lists) and layers/ (what draws in the chart), include no
other folder of app/ but the one header of shared window state. Above them come dialogs/, then
modules/, then the folders that put the parts together: chart_window/, shell/ and update/. An
include from a lower folder to a higher one fails the check, unless it stands in ALLOWED below:
the edges that predate the check, each to be removed as the dependency is turned around. An entry
that no longer occurs fails too, so the list only shrinks.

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

# (including file, included header): today's upward includes, to be emptied.
ALLOWED = {
    ("app/layers/announce_lyr.cpp", "app/panel/announce_list.h"),
    ("app/layers/cor_lyr.cpp", "app/dialogs/style_lists.h"),
    ("app/layers/cor_lyr.cpp", "app/panel/correction_list.h"),
    ("app/layers/cor_lyr.cpp", "app/panel/panel_style.h"),
    ("app/layers/overlay_selection_lyr.h", "app/panel/overlay_selection.h"),
    ("app/layers/rt_lyr.cpp", "app/panel/route_list.h"),
    ("app/layers/selection_layers.cpp", "app/modules/mu_base.h"),
    ("app/layers/selection_layers.cpp", "app/panel/cell_list.h"),
    ("app/layers/selection_layers.cpp", "app/panel/overlay_snapshots.h"),
}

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
    found = set()
    for path in sorted((root / "app").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(root).as_posix()
        folder = name.split("/")[1] if name.count("/") >= 2 else None
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
            if runs_up(folder, match.group(1), match.group(2)):
                found.add((name, match.group(1)))
    failures = [f"{source}: includes {header}, a folder above it" for source, header in sorted(found - ALLOWED)]
    failures += [f"{source}: no longer includes {header}; remove the entry from ALLOWED"
                 for source, header in sorted(ALLOWED - found)]
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
