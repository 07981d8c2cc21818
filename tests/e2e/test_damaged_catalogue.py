"""Two copies of the program on one workspace and a chart catalogue damaged in one of them: the
first imports the NOAA and Chart 1 folders and synchronises; the second, in a folder of its own,
shows the NOAA chart only (so it holds one cell of fifteen) and closes; its cells.cat is cut to
half. Its next start sets the damaged catalogue aside, says so and fetches the workspace's
again, instead of rebuilding one from the single cell of its folder; it begins editing, imports a
shapefile and synchronises without being asked about charts it does not show. The workspace on
the stand-in keeps every chart the first copy committed, with the shapefile beside them."""

import glob
import json
import os
import struct
import unittest

from desktop import START_TIMEOUT, STEP_TIMEOUT, Desktop, wait_for
from editor import IMPORT_TOOL, SYNC_DONE, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")
PLACES = os.path.join(DATA, "shp", "osm_hawaii", "gis.osm_places_free_1.shp")
CELLS = 15  # US4MD81M and the 14 cells of the Chart 1 views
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
    def test_a_damaged_catalogue_is_fetched_again_and_loses_no_chart_of_the_workspace(self):
        work = work_folder("damaged-catalogue")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "damaged-catalogue"), work) as desktop:
            workspace = StandinWorkspace(os.path.join(work, "standin-data"))
            first = Editor.installed(desktop, os.path.join(work, "first"), "first")
            second = Editor.installed(desktop, os.path.join(work, "second"), "second")
            first.start()
            first.begin_editing()
            first.import_s57_folders([NOAA, CHART1])
            self.assertEqual(len(first.data_files()), CELLS, first.data_files())
            first.synchronise()
            self.assertEqual(first.close(), 0)
            committed = workspace.names()
            charts = sorted(name[:-4] for name in committed if name.endswith(".oec"))
            self.assertEqual(len(charts), CELLS, committed)
            self.assertEqual(catalogue_names(workspace.file("cells.cat")), charts)

            # The second copy shows the NOAA chart only: it fetches the catalogue and that cell.
            second.start()
            data = os.path.join(second.app_folder, "data")
            wait_for(lambda: "cells.cat" in second.data_files("*.cat"), START_TIMEOUT, "the catalogue fetched")
            second.show_chart_of_row(1)
            wait_for(lambda: "US4MD81M.oec" in second.data_files(), START_TIMEOUT, "the NOAA cell fetched")
            second.wait_chart()
            self.assertLess(len(second.data_files()), CELLS, second.data_files())
            self.assertEqual(second.close(), 0)

            # Its catalogue cut to half while it is closed: the start sets it aside, says so and
            # fetches the workspace's again.
            catalogue = os.path.join(data, "cells.cat")
            good = read(catalogue)
            os.truncate(catalogue, len(good) // 2)
            damaged = read(catalogue)
            second.start()
            said = second.answer(timeout=START_TIMEOUT, shot="catalogue-set-aside", text="cells.cat")
            self.assertIn("cells.cat.damaged", said)
            self.assertIn("重新下载", said)
            self.assertEqual(read(catalogue + ".damaged"), damaged)
            wait_for(lambda: os.path.exists(catalogue) and read(catalogue) == good, START_TIMEOUT,
                     "the workspace's catalogue fetched again")

            # An auxiliary chart imported and synchronised: no question about charts it does not
            # show, and nothing of the workspace removed.
            second.begin_editing()
            self.import_shapefile(second, PLACES)
            second.start_synchronising()
            second.answer(timeout=START_TIMEOUT, shot="synchronised", text=SYNC_DONE)
            self.assertEqual(second.close(), 0)

            held = workspace.names()
            print("The workspace on the stand-in after the second copy's synchronisation:\n  " + "\n  ".join(held))
            self.assertEqual(sorted(set(committed) - set(held)), [], "files of the workspace removed")
            self.assertIn("gis.osm_places_free_1.ode", held)
            self.assertEqual(catalogue_names(workspace.file("cells.cat")), sorted(charts + ["gis.osm_places_free_1"]))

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
        wait_for(lambda: "gis.osm_places_free_1.ode" in editor.data_files("*.ode"), STEP_TIMEOUT, "the chart's store")


if __name__ == "__main__":
    unittest.main()
