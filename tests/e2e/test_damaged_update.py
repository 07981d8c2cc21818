"""An S-57 folder whose cell has a damaged update, imported through the window on a real X display:
the NOAA cell with its second update cut to 100 bytes, and below it a base cell cut short. The
cell whose updates stop short is put to the user before it is imported: answered no, nothing comes
in; answered yes, the cell comes in with the update before the cut and is listed once the import
dialog is closed. The cut base cell is refused with its reason, and a double tap on the new row
draws the cell."""

import os
import unittest

from desktop import Desktop
from editor import IMPORT_CLOSE_BUTTON, LIST_ROW_FIRST_Y, LIST_ROW_PITCH, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
# The update cut to this many bytes: its descriptive record breaks off.
CUT_UPDATE, CUT_TO = "US4MD81M.002", 100
# The chart list's first row, the name and scale columns.
FIRST_ROW = (20, LIST_ROW_FIRST_Y - LIST_ROW_PITCH // 2 + 4, 420, LIST_ROW_FIRST_Y + LIST_ROW_PITCH // 2 - 4)


def write_folder(folder):
    """The NOAA cell and its updates, the second cut; a sub-folder's base cell cut to a third (its
    cells come after the folder's own)."""
    os.makedirs(os.path.join(folder, "damaged"))
    for extension in ("000", "001", "002", "003"):
        with open(os.path.join(NOAA, "US4MD81M." + extension), "rb") as source:
            data = source.read()
        name = "US4MD81M." + extension
        if name == CUT_UPDATE:
            data = data[:CUT_TO]
        with open(os.path.join(folder, name), "wb") as copy:
            copy.write(data)
        if extension == "000":
            with open(os.path.join(folder, "damaged", "BROKEN.000"), "wb") as broken:
                broken.write(data[:len(data) // 3])


def differing(screen, reference, box):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if sum(abs(a - b) for a, b in zip(screen.pixel(x, y), reference.pixel(x, y))) > 60)


@unittest.skipUnless(os.path.isdir(NOAA), "the S-57 test data is not in ../shared/data")
class DamagedUpdate(unittest.TestCase):
    def test_a_cell_whose_updates_stop_short_is_imported_only_when_the_user_says_so(self):
        work = work_folder("damaged-update")
        source = os.path.join(work, "cells")
        write_folder(source)
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "damaged-update"), work) as desktop:
            editor = Editor.installed(desktop, os.path.join(work, "program"), "editor")
            editor.start()
            editor.begin_editing()
            editor.wait_drawn()
            empty_list = editor.shot("empty-list")

            dialog = editor.open_import_dialog()
            # No to the question on US4MD81M, whose updates stop short; yes to going on after the
            # cut base cell: nothing is converted.
            editor.start_import(dialog, source, shot="found-two")
            editor.answer("Escape", timeout=120, shot="updates-question-no")
            editor.answer(shot="damaged-cell-question")
            editor.answer(shot="nothing-converted")
            self.assertEqual(editor.data_files(), [])

            # Yes: the cell comes in; the list shows it once the dialog is closed.
            editor.start_import(dialog, source)
            editor.answer(timeout=120, shot="updates-question-yes")
            editor.answer(timeout=120)
            editor.answer(timeout=120, shot="converted-one-of-two")
            self.assertEqual(editor.data_files(), ["US4MD81M.oec"])
            editor.click_in(dialog, IMPORT_CLOSE_BUTTON)
            editor.gone(dialog[0])
            editor.wait_drawn()
            listed = editor.shot("listed")
            self.assertGreater(differing(listed, empty_list, FIRST_ROW), 50, "the cell listed")

            editor.show_chart_of_row(1)
            seen = editor.wait_chart()
            editor.shot("cell-drawn")
            self.assertGreater(seen.colours((700, 200, 1300, 900)), 20, "the imported cell is drawn")
            self.assertEqual(editor.close(), 0)


if __name__ == "__main__":
    unittest.main()
