"""The working day with the program killed (SIGKILL) at points spread over it: during an import, a
synchronisation, a frame and the store writes around them. After each kill every SQLite store of
the application folder passes "PRAGMA integrity_check"; the restarted program comes up, keeps
every cell whose import had finished, and draws the NOAA cell; the next synchronisation
completes. First, the import of a cell new to the workspace is killed at each point of it: in the
middle of writing the cell, just after the cell is renamed into place, and just after the
catalogue that holds it is. Each cell is then named at the restart as gone with no copy on the
server, asked about at the next synchronisation, or catalogued; and nothing the restart says is
untrue. The table of kill points is printed (and kept beside the screenshots)."""

import fcntl
import os
import re
import shutil
import sqlite3
import time
import unittest

from desktop import START_TIMEOUT, Desktop, send_close_request, wait_for
from editor import SYNC_DONE, UNLISTED_CHARTS_QUESTION, Editor
from e2e_paths import DATA, KILL_AT_RENAME, PROGRAM, SHOTS, STANDIN, work_folder
from test_damaged_catalogue import StandinWorkspace, catalogue_names

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")

# The cell whose write the first kill interrupts, and the room the pipe standing in for its
# temporary file gives the writer: one page, far less than the converted cell (some 54 KB), so
# the writer still waits in the pipe after the test has taken one page of it out.
NEW_CELL = "AA4C1XMS"
PIPE_BYTES = 4096
# The cells whose imports are killed once the cell is in place, and once the catalogue is.
CELL_IN_PLACE = "AA5C1MNS"
CELL_CATALOGUED = "AA5C1NOO"
# What the restart says of an import killed at any point, and of a cell cut off before it was in
# place: the import's folder is the work folder's own.
IMPORT_CUT_SHORT = "^上次从“[^”]+”导入海图时程序被中断，导入没有完成：已导入的海图都已保留，其余的请重新导入。$"
WRITE_CUT_SHORT = "数据文件 %s.oec 已不在数据文件夹中，其中未同步的修改已无法使用；服务器上没有它的副本。" % NEW_CELL

# (what runs, seconds after it was set going). CI runs every third point unless
# TAVRIK_E2E_ALL_KILL_POINTS is set; the closing run takes all twenty.
KILL_POINTS = [
    ("start", 0.5), ("start", 2.0), ("start", 5.0),
    ("import Chart 1", 0.2), ("import Chart 1", 1.0), ("import Chart 1", 3.0),
    ("import NOAA", 0.5), ("import NOAA", 2.0), ("import NOAA", 4.0),
    ("synchronise", 0.2), ("synchronise", 1.0), ("synchronise", 2.5), ("synchronise", 5.0),
    ("frame", 0.05), ("frame", 0.3), ("frame", 1.0),
    ("frame", 2.0), ("synchronise", 8.0),
    ("close", 0.1), ("close", 0.5),
]


def sqlite_stores(folder):
    """The SQLite databases under `folder` (their journals are theirs: opening a database rolls
    a hot journal back and removes it)."""
    stores = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(("-journal", "-wal", "-shm")):
                continue
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                if f.read(16) == b"SQLite format 3\0":
                    stores.append(path)
    return stores


def integrity(path):
    with sqlite3.connect(path) as db:
        result = db.execute("PRAGMA integrity_check").fetchone()[0]
    db.close()
    return result


@unittest.skipUnless(os.path.isdir(NOAA) and os.path.isdir(CHART1), "the S-57 test data is not in ../shared/data")
class KilledAtAnyMoment(unittest.TestCase):
    def test_nothing_committed_is_lost_when_killed(self):
        points = KILL_POINTS if os.environ.get("TAVRIK_E2E_ALL_KILL_POINTS") else KILL_POINTS[::3]
        work = work_folder("killed")
        table = []
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "killed"), work) as desktop:
            editor = Editor.installed(desktop, os.path.join(work, "program"), "killed")
            editor.start()
            editor.begin_editing()
            new_cells = self.kill_at_each_point_of_a_new_cell(editor, work)
            committed = set()
            for number, (action, delay) in enumerate(points, 1):
                if editor.process is None or editor.process.poll() is not None:
                    editor.start()
                self.run_until_killed(editor, action, delay)
                editor.kill()
                journals = sum(1 for _, _, files in os.walk(editor.app_folder) for n in files if n.endswith("-journal"))
                stores = {os.path.relpath(p, editor.folder): integrity(p) for p in sqlite_stores(editor.app_folder)}
                bad = {k: v for k, v in stores.items() if v != "ok"}
                cells = set(editor.data_files())
                lost = committed - cells
                left = editor.data_files("*.oec.tmp")
                said = self.restart(editor, number)
                # What the killed conversion was writing is gone once the program is back.
                self.assertEqual(editor.data_files("*.oec.tmp"), [], "point %d: %r left" % (number, left))
                screen = editor.shot("%02d-restarted-after-%s" % (number, action.replace(" ", "-")))
                table.append((number, action, delay, len(stores), journals, "ok" if not bad else bad, len(cells), sorted(lost),
                              len(left), len(said)))
                self.assertFalse(bad, "point %d (%s +%.1fs): %r" % (number, action, delay, bad))
                self.assertFalse(lost, "point %d (%s +%.1fs): cells lost %r" % (number, action, delay, lost))
                self.assertGreater(screen.colours((500, 200, 1900, 1000)), 1)
                committed |= self.finished_imports(editor)

            # The next synchronisation completes, and the NOAA cell opens and is drawn. A message
            # of the last restart that comes only now is answered on the way, and counted.
            late = []
            editor.synchronise(others=late)
            if "US4MD81M.oec" in editor.data_files():
                editor.show_chart_of_row(1)
                editor.wait_chart()
                editor.shot("noaa-after-kills")
            self.assertEqual(editor.close(), 0)

        lines = ["| # | killed during | after (s) | stores | hot journals | integrity | cells | lost | unfinished cells | messages at restart |",
                 "|---|---|---|---|---|---|---|---|---|---|"]
        lines += ["| %d | %s | %.2f | %d | %d | %s | %d | %s | %d | %d |" % (n, a, d, s, j, i, c, ", ".join(l) or "none", t, m)
                  for n, a, d, s, j, i, c, l, t, m in table]
        lines += ["\nmessages of the restart after a kill %s: %r" % point for point in new_cells]
        lines.append("\nmessages of a restart answered during the last synchronisation: %r" % late)
        report = "\n".join(lines)
        print("\n" + report)
        with open(os.path.join(SHOTS, "killed", "kill-points.md"), "w") as f:
            f.write(report + "\n")

    def kill_at_each_point_of_a_new_cell(self, editor, work):
        """Kills the imports of three cells new to the workspace: one while the cell is written,
        one once it is in place, one once the catalogue holding it is. The restarts name the first
        as gone, the next synchronisation asks about the second alone, and the workspace then
        holds the second and the third in its catalogue. Returns each point with what the restart
        after it said."""
        said = []
        said.append(("while %s.oec was written" % NEW_CELL, self.kill_while_writing_new_cell(editor, work)))
        self.assertSaysOnce(said[-1][1], [IMPORT_CUT_SHORT, "^%s$" % re.escape(WRITE_CUT_SHORT)])
        said.append(("once %s.oec was in place" % CELL_IN_PLACE, self.kill_after_renames(editor, work, CELL_IN_PLACE, [CELL_IN_PLACE + ".oec"])))
        self.assertSaysOnce(said[-1][1], [IMPORT_CUT_SHORT])
        said.append(("once the catalogue holding %s was in place" % CELL_CATALOGUED,
                     self.kill_after_renames(editor, work, CELL_CATALOGUED, [CELL_CATALOGUED + ".oec", "cells.cat"])))
        self.assertSaysOnce(said[-1][1], [IMPORT_CUT_SHORT])
        self.assertEqual(editor.data_files(), [CELL_IN_PLACE + ".oec", CELL_CATALOGUED + ".oec"])

        editor.start_synchronising()
        question = editor.answer(timeout=START_TIMEOUT, shot="new-cells-unlisted", text=UNLISTED_CHARTS_QUESTION)
        self.assertEqual([line for line in question.split("\n")[1:] if line], [CELL_IN_PLACE + ".oec"], question)
        editor.answer(timeout=START_TIMEOUT, shot="new-cells-synchronised", text=SYNC_DONE)
        workspace = StandinWorkspace(os.path.join(work, "standin-data"))
        self.assertEqual([n for n in workspace.names() if n.endswith(".oec")], [CELL_IN_PLACE + ".oec", CELL_CATALOGUED + ".oec"])
        self.assertEqual(catalogue_names(workspace.file("cells.cat")), [CELL_IN_PLACE, CELL_CATALOGUED])
        return said

    def assertSaysOnce(self, said, patterns):
        """Each message matches one of the patterns, and each pattern one message."""
        self.assertEqual(sorted(next((p for p in patterns if re.search(p, text)), text) for text in said), sorted(patterns), said)

    def import_cell(self, editor, work, cell):
        """Sets the import of one Chart 1 cell going, from a folder of its own."""
        source = os.path.join(work, "new-" + cell)
        os.makedirs(source)
        shutil.copy(os.path.join(CHART1, "ENC_ROOT", cell + ".000"), source)
        editor.start_import(editor.open_import_dialog(), source)

    def kill_after_renames(self, editor, work, cell, renames):
        """Starts the program with the rename kill preloaded, imports `cell`, and lets the program
        kill itself once it has renamed files to the names of `renames` in turn. Returns what the
        restart said."""
        editor.kill()
        editor.start(wrapper=("env", "LD_PRELOAD=" + KILL_AT_RENAME, "TAVRIK_E2E_KILL_RENAMES=" + " ".join(renames)))
        self.import_cell(editor, work, cell)
        wait_for(lambda: editor.process.poll() is not None, START_TIMEOUT, "the program to be killed at its renames")
        return self.restart(editor, 0)

    def kill_while_writing_new_cell(self, editor, work):
        """Imports a cell new to the workspace and kills the program in the middle of writing it:
        a pipe with room for one page stands where the cell's temporary file goes, so the writer
        waits in it once it has begun. A cut temporary file, what such a kill leaves, takes the
        pipe's place before the restart. Returns what the restart said."""
        temporary = os.path.join(editor.app_folder, "data", NEW_CELL + ".oec.tmp")
        os.mkfifo(temporary)
        pipe = os.open(temporary, os.O_RDONLY | os.O_NONBLOCK)
        try:
            fcntl.fcntl(pipe, fcntl.F_SETPIPE_SZ, PIPE_BYTES)

            def written():
                try:
                    return os.read(pipe, PIPE_BYTES)  # empty until the writer has opened the pipe
                except BlockingIOError:
                    return None
            self.import_cell(editor, work, NEW_CELL)
            begun = wait_for(written, START_TIMEOUT, "the writing of %s.oec" % NEW_CELL)
            editor.kill()
        finally:
            os.close(pipe)
        os.remove(temporary)
        with open(temporary, "wb") as f:
            f.write(begun)
        return self.restart(editor, 0)

    def restart(self, editor, number):
        """Starts the program again and answers what it has to say (an import that did not finish,
        a recovered catalogue): its messages come at the start and once it has merged the
        workspace's first list, which the stand-in's request log shows. Returns their texts."""
        lists = editor.desktop.storage_requests("/storage/1")
        editor.start()
        wait_for(lambda: editor.desktop.storage_requests("/storage/1") > lists, START_TIMEOUT,
                 "the workspace's list asked for")
        said = []
        while True:
            editor.wait_drawn()
            if not editor.open_messages():
                return said
            said.append(editor.answer(shot="%02d-message-%d" % (number, len(said) + 1)))

    def finished_imports(self, editor):
        """The cells on disk: a conversion writes its cell aside and renames it when done."""
        return set(editor.data_files())

    def run_until_killed(self, editor, action, delay):
        """Sets `action` going and returns `delay` seconds later, with the program still running."""
        desktop = editor.desktop
        if action == "start":
            editor.kill()
            editor.process = desktop.launch(editor.executable)
        elif action.startswith("import"):
            editor.start_import(editor.open_import_dialog(), NOAA if "NOAA" in action else CHART1)
        elif action == "synchronise":
            editor.start_synchronising()
        elif action == "frame":
            desktop.x(["xdotool", "mousemove", "--sync", "1150", "560"])
            desktop.key("z", "z", "Left", "Up")
        elif action == "close":
            send_close_request(desktop.display, editor.window)
        time.sleep(delay)


if __name__ == "__main__":
    unittest.main()
