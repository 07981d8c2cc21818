"""The data folder removed while the program is closed: the next start fetches the workspace's
files again (the catalogue with the start, the cell with a double tap on its row) and draws the
chart, where it used to say that there are no charts and fetch nothing."""

import os
import shutil
import unittest

from desktop import START_TIMEOUT, Desktop, wait_for
from editor import CHART_MIDDLE, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder
from test_working_day import ANNAPOLIS

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")


@unittest.skipUnless(os.path.isdir(NOAA), "the S-57 test data is not in ../shared/data")
class RemovedDataFolder(unittest.TestCase):
    def test_a_removed_data_folder_is_fetched_again(self):
        work = work_folder("removed-data")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "removed-data"), work) as desktop:
            editor = Editor.installed(desktop, os.path.join(work, "program"), "editor")
            editor.start()
            editor.begin_editing()
            editor.import_s57_folders([NOAA])
            editor.synchronise()
            self.assertEqual(editor.close(), 0)

            shutil.rmtree(os.path.join(editor.app_folder, "data"))
            editor.start()
            wait_for(lambda: "cells.cat" in editor.data_files("*.cat"), START_TIMEOUT, "the catalogue fetched again")
            editor.show_chart_of_row(1)
            wait_for(lambda: "US4MD81M.oec" in editor.data_files(), START_TIMEOUT, "the cell fetched again")
            editor.wait_chart()
            # Annapolis harbour at 1:20,000 shows the cell's own detail.
            editor.locate(*ANNAPOLIS)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            seen = editor.wait_chart((500, 100, 1900, 1000))
            editor.shot("fetched-again")
            self.assertGreater(seen.colours((500, 100, 1900, 1000)), 20, "the cell is drawn")
            self.assertEqual(editor.close(), 0)
