"""Two copies of the program on one workspace and a chart catalogue damaged in one of them, while
that copy holds chart changes it never synchronised and is not editing: the first imports the
Chart 1 folder, synchronises and ends editing; the second, in a folder of its own, shows one chart
(so it holds one cell of the workspace's fourteen), begins editing, imports the NOAA cell and a
shapefile and closes; the first begins editing, which takes the lock; the second's 同步 is refused
and 结束编辑 keeps its changes. Its cells.cat is cut to half while it is closed, and it starts with
the stand-in down: the damaged catalogue is set aside and the user told which charts wait, before
the program is killed. Started again with the stand-in back, it fetches the workspace's catalogue
(not one rebuilt from the few cells of its folder) with its own charts put back; it begins editing
and synchronises without being asked about charts. The workspace on the stand-in then keeps every
chart of both copies, and each workspace file of the second copy's data folder is the
workspace's copy byte for byte."""

import glob
import json
import os
import struct
import unittest

from desktop import START_TIMEOUT, STEP_TIMEOUT, Desktop, wait_for
from editor import BEGIN_EDIT, IMPORT_TOOL, SYNC_DONE, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")
PLACES = os.path.join(DATA, "shp", "osm_hawaii", "gis.osm_places_free_1.shp")
CHART1_CELLS = 14  # the cells of the Chart 1 views
# The auxiliary chart the shapefile becomes.
SHAPE_CHART = "gis.osm_places_free_1"
# Inside the import choice (数据导入): 导入Shape, its first button; inside 导入Shape, from its corner:
# 导入.
IMPORT_SHAPE_BUTTON = (53, 22)
SHAPE_IMPORT_BUTTON = (165, 510)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def catalogue_names(data):
    """The chart names of a cells.cat: "CAT", a projection byte, the version and the count, then
    each entry as its length and its bytes (four flag bytes, four doubles, the name with a
    16-bit length, four integers)."""
    assert data[:3] == b"CAT", data[:8]
    count = struct.unpack_from("<i", data, 8)[0]
    names, at = [], 12
    for _ in range(count):
        length = struct.unpack_from("<i", data, at)[0]
        name_length = struct.unpack_from("<H", data, at + 4 + 36)[0]
        names.append(data[at + 4 + 38:at + 4 + 38 + name_length].decode())
        at += 4 + length
    return sorted(names)


class StandinWorkspace:
    """The workspace's committed files as the stand-in keeps them."""

    def __init__(self, data):
        self.data = data

    def manifest(self):
        manifests = glob.glob(os.path.join(self.data, "*", "manifest.json"))
        assert len(manifests) == 1, manifests
        with open(manifests[0]) as f:
            return {entry["name"]: entry for entry in json.load(f)}, os.path.dirname(manifests[0])

    def names(self):
        return sorted(self.manifest()[0])

    def file(self, name):
        entries, folder = self.manifest()
        entry = entries[name]
        return read(os.path.join(folder, "blobs", "%016X-%d" % (entry["hash"], entry["size"])))


@unittest.skipUnless(os.path.isdir(NOAA) and os.path.isdir(CHART1), "the S-57 test data is not in ../shared/data")
@unittest.skipUnless(os.path.isfile(PLACES), "the shapefiles are not in ../shared/data")
class DamagedCatalogue(unittest.TestCase):
    def test_a_damaged_catalogue_is_fetched_again_with_this_copys_charts_put_back(self):
        work = work_folder("damaged-catalogue")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "damaged-catalogue"), work) as desktop:
            workspace = StandinWorkspace(os.path.join(work, "standin-data"))
            first = Editor.installed(desktop, os.path.join(work, "first"), "first")
            second = Editor.installed(desktop, os.path.join(work, "second"), "second")
            first.start()
            first.begin_editing()
            first.import_s57_folders([CHART1])
            self.assertEqual(len(first.data_files()), CHART1_CELLS, first.data_files())
            first.synchronise()
            self.end_editing(first, "^将要丢弃所有的修改，确定要结束编辑吗？$")
            self.assertEqual(first.close(), 0)
            committed = workspace.names()
            charts = sorted(name[:-4] for name in committed if name.endswith(".oec"))
            self.assertEqual(len(charts), CHART1_CELLS, committed)
            self.assertEqual(catalogue_names(workspace.file("cells.cat")), charts)

            # The second copy shows one chart only, so it fetches the catalogue and that cell; it
            # begins editing, imports a chart and an auxiliary chart and closes without 同步.
            second.start()
            data = os.path.join(second.app_folder, "data")
            wait_for(lambda: "cells.cat" in second.data_files("*.cat"), START_TIMEOUT, "the catalogue fetched")
            second.show_chart_of_row(1)
            wait_for(lambda: second.data_files(), START_TIMEOUT, "a cell fetched")
            second.wait_chart()
            fetched = second.data_files()
            self.assertEqual(len(fetched), 1, fetched)
            second.begin_editing()
            second.import_s57_folders([NOAA])
            self.import_shapefile(second, PLACES)
            self.assertEqual(second.close(), 0)
            own = ["US4MD81M", SHAPE_CHART]

            # The first copy begins editing, which takes the lock; the second's 同步 is refused,
            # and 结束编辑 then keeps its changes.
            first.start()
            first.begin_editing()
            self.assertEqual(first.close(), 0)
            second.start()
            second.synchronise(outcome="^空间已被别人锁定，请结束当前编辑再重新开始！$")
            self.end_editing(second, "^编辑锁已被别人取走。结束编辑将保留本地未同步的修改")
            self.assertEqual(sorted(second.data_files()), sorted(fetched + ["US4MD81M.oec"]))
            self.assertEqual(second.close(), 0)

            # Its catalogue cut to half while it is closed, and the stand-in down at the start:
            # the damaged catalogue is set aside, and the user told that its charts wait. The
            # program is killed before the workspace's catalogue could come.
            catalogue = os.path.join(data, "cells.cat")
            cut = read(catalogue)
            self.assertEqual(catalogue_names(cut), sorted(charts + own))
            os.truncate(catalogue, len(cut) // 2)
            damaged = read(catalogue)
            port = desktop.port
            desktop.stop_standin()
            second.start()
            said = second.answer(timeout=START_TIMEOUT, shot="catalogue-set-aside", text="cells.cat")
            self.assertIn("cells.cat.damaged", said)
            self.assertIn("等待同步", said)
            self.assertNotIn("已无法使用", said)
            for name in ("US4MD81M.oec", SHAPE_CHART + ".ode"):
                self.assertIn(name, said)
            self.assertEqual(read(catalogue + ".damaged"), damaged)
            self.assertFalse(os.path.exists(catalogue))
            second.kill()

            # Started again with the stand-in back: the workspace's catalogue comes, with this
            # copy's charts put back, not rebuilt from the few cells of the folder.
            desktop.start_standin(port=port)
            second.start()
            wait_for(lambda: os.path.exists(catalogue) and catalogue_names(read(catalogue)) == sorted(charts + own),
                     START_TIMEOUT, "the workspace's catalogue with this copy's charts")
            self.assertEqual(second.open_messages(), [], "a message at the start after the kill")

            # 开始编辑 takes the lock back; 同步 asks about no chart, and removes nothing of the
            # workspace.
            second.begin_editing()
            second.start_synchronising()
            second.answer(timeout=START_TIMEOUT, shot="synchronised", text=SYNC_DONE)
            self.assertEqual(second.close(), 0)

            held = workspace.names()
            print("The workspace on the stand-in after the second copy's synchronisation:\n  " + "\n  ".join(held))
            self.assertEqual(sorted(set(committed) - set(held)), [], "files of the workspace removed")
            self.assertEqual(sorted(set(held) - set(committed)), ["US4MD81M.oec", SHAPE_CHART + ".ode"])
            self.assertEqual(catalogue_names(workspace.file("cells.cat")), sorted(charts + own))
            local = [name for name in os.listdir(data) if name in held]
            for name in ["cells.cat"] + fetched + ["US4MD81M.oec", SHAPE_CHART + ".ode"]:
                self.assertIn(name, local)
            for name in local:
                self.assertEqual(read(os.path.join(data, name)), workspace.file(name), name)

    @staticmethod
    def end_editing(editor, question):
        """结束编辑, its question answered yes; the button then reads 开始编辑 again."""
        editor.desktop.click(*BEGIN_EDIT)
        editor.answer(shot="end-edit-question", text=question)
        editor.wait_drawn(settle=0.5)

    def import_shapefile(self, editor, path):
        """导入, 导入Shape, the path through 浏览, 导入 (the list's first source system, degrees, fits
        the places): the chart is imported."""
        editor.desktop.click(*IMPORT_TOOL)
        choice = editor.dialog("^数据导入$")
        editor.click_in(choice, IMPORT_SHAPE_BUTTON)
        dialog = editor.dialog("^导入Shape$")
        editor.choose_shapefile(dialog, path)
        editor.click_in(dialog, SHAPE_IMPORT_BUTTON)
        editor.answer(timeout=START_TIMEOUT, shot="shapefile-imported", text="导入完毕")
        editor.gone(dialog[0], STEP_TIMEOUT)
        wait_for(lambda: SHAPE_CHART + ".ode" in editor.data_files("*.ode"), STEP_TIMEOUT, "the chart's store")


if __name__ == "__main__":
    unittest.main()
