"""Shapefiles as auxiliary charts with the built program on a real X display: the Gauss-Kruger
Bohai area, read as degrees, is refused with the way to choose its coordinate system; imported in
the system the user chooses from the list it lands where cs2cs puts it. The next import offers that
choice again, and the Hawaii places come in as degrees, from a shapefile whose name begins as an
older build named a drawing's store while it came down. In 辅助图编辑 the Bohai layer, listed under its whole name, is renamed, hidden (and
no longer drawn) and given a display scale range, and the Hawaii layer is deleted: each command
changes the ".ode" as sqlite3 reads it. The next start keeps both charts and says nothing of an
interrupted import."""

import os
import re
import shutil
import sqlite3
import struct
import subprocess
import unittest

from desktop import STEP_TIMEOUT, Desktop, StepFailed, wait_for
from editor import IMPORT_TOOL, LIST_ROW_FIRST_Y, LIST_ROW_PITCH, LIST_ROW_X, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

SHAPEFILES = os.path.join(DATA, "shp")
BOHAI = os.path.join(SHAPEFILES, "derived_bohai_cgcs2000_gk_gbk", "bohai_area_gk120.shp")
PLACES = os.path.join(SHAPEFILES, "osm_hawaii", "gis.osm_places_free_1.shp")
# The Hawaii places' chart: a name a chart may have, which an older build took at every start for
# the leftover of a killed drawing import.
PLACES_CHART = "~converting~places"
GAUSS_KRUGER_120 = "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"
# The target of the charts: Mercator on the WGS-84 ellipsoid (the dialog's first target).
WORLD_MERCATOR = "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs"

# The chart module's 辅助图编辑 tool (the third row of tools).
AUXILIARY_TOOL = (65, 158)
# Inside the import choice (数据导入): 导入Shape, its first button.
IMPORT_SHAPE_BUTTON = (53, 22)
# Inside 导入Shape, from its corner: the source system list and 导入.
SHAPE_SOURCE_LIST = (195, 107)
SHAPE_IMPORT_BUTTON = (165, 510)
# Entries of the stand-in's source systems: "WGS 84 经纬度" first, and after the six systems of
# the world the CGCS2000 3-degree Gauss-Kruger zones from 75°E, the 16th being that of 120°E.
DEGREES_ENTRY = 0
GAUSS_KRUGER_120_ENTRY = 6 + 15
# The dialog's parts above the source system list's box (below the fields, whose text cursor
# blinks) and below it, one of which its open list of systems covers (left, top, right, bottom
# from the dialog's corner).
SHAPE_ABOVE_SOURCE_BOX = (10, 64, 290, 95)
SHAPE_BELOW_SOURCE_BOX = (10, 119, 290, 500)
# Inside 辅助图管理, from its corner: the list's first row and the buttons of its right column.
MANAGER_FIRST_ROW = (200, 28)
# The first row's box (from the manager's corner), which a selection fills with the list's blue.
MANAGER_FIRST_ROW_BOX = (20, 22, 420, 36)
MANAGER_BUTTONS = {"显示比例": (672, 22), "隐藏": (672, 51), "删除图层": (672, 167), "重命名": (672, 225)}
# Where the manager goes while the chart is watched: below the side panel.
MANAGER_ASIDE = (20, 610)
# Where the Bohai area lies once its chart is shown whole (a double tap on its row): the land of
# the clip, which its default style fills yellow.
BOHAI_PROBE = (800, 270, 1118, 808)


def yellow(pixel):
    r, g, b = pixel
    return r > 200 and g > 180 and b < 120


def selection_blue(pixel):
    """The selected row's fill (51, 133, 255 at 232 of 255) over the list's white."""
    r, g, b = pixel
    return 55 < r < 85 and 130 < g < 160 and b > 240


def moved(box, by):
    left, top, right, bottom = box
    return left + by[0], top + by[1], right + by[0], bottom + by[1]


def registry(store):
    """The layers of a store as sqlite3 prints them: name, hidden, display scale range. sqlite3
    waits while the program holds the store for a write."""
    done = subprocess.run(["sqlite3", "-cmd", ".timeout 10000", store,
                           "SELECT NAME, HIDE, SCAMIN, SCAMAX FROM TAVRIK_REGISTRY "
                           "WHERE NAME <> 'TAVRIK_META' ORDER BY TAVRIK_ID"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    return done.stdout.strip().splitlines()


@unittest.skipUnless(os.path.isfile(BOHAI) and os.path.isfile(PLACES), "the shapefiles are not in ../shared/data")
@unittest.skipUnless(shutil.which("sqlite3"), "sqlite3 is not installed")
class AuxiliaryCharts(unittest.TestCase):
    def test_shapefiles_become_auxiliary_charts_that_the_manager_changes(self):
        work = work_folder("auxiliary-charts")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "auxiliary-charts"), work) as desktop:
            self.desktop = desktop
            editor = self.editor = Editor.installed(desktop, os.path.join(work, "program"), "editor")
            editor.start()
            editor.begin_editing()
            editor.wait_drawn()

            # Read as degrees the Gauss-Kruger area is refused, with the way to choose its system.
            dialog = self.open_shape_import()
            editor.choose_shapefile(dialog, BOHAI)
            self.choose_source(dialog, DEGREES_ENTRY, "degrees-chosen")
            editor.click_in(dialog, SHAPE_IMPORT_BUTTON)
            editor.answer(shot="bohai-as-degrees-refused", text="不是经纬度：请在“请选择坐标投影”中选择")
            self.assertFalse(os.path.exists(self.store("bohai_area_gk120")))
            # The user chooses its Gauss-Kruger zone from the list, and the area comes in.
            self.choose_source(dialog, GAUSS_KRUGER_120_ENTRY, "gauss-kruger-chosen")
            editor.click_in(dialog, SHAPE_IMPORT_BUTTON)
            editor.answer(shot="bohai-imported")  # "数据导入完毕！"
            editor.gone(dialog[0])
            self.wait_registry("bohai_area_gk120", ["bohai_area_gk120|0|0|0"])
            self.assert_where_cs2cs_puts_it()

            # The next import offers the last choice again; the Hawaii places are degrees.
            dialog = self.open_shape_import()
            editor.choose_shapefile(dialog, self.renamed_shapefile(PLACES, PLACES_CHART, work))
            editor.shot("last-choice-offered")
            self.choose_source(dialog, DEGREES_ENTRY, "places-degrees-chosen")
            editor.click_in(dialog, SHAPE_IMPORT_BUTTON)
            editor.answer(shot="places-imported")
            editor.gone(dialog[0])
            self.wait_registry(PLACES_CHART, [PLACES_CHART + "|0|0|0"])

            # The Bohai chart shown whole: its land drawn yellow.
            editor.show_chart_of_row(1)
            drawn = editor.wait_chart(BOHAI_PROBE, colours=3)
            editor.shot("bohai-drawn")
            self.assertGreater(drawn.count(BOHAI_PROBE, yellow), 10000)

            # The manager of the chart chosen in the list lists its layer under its whole name.
            editor.desktop.click(*AUXILIARY_TOOL)
            manager = self.aside(editor.dialog("^辅助图管理$"))
            editor.shot("manager-bohai")
            self.select_first_layer(manager)
            editor.click_in(manager, MANAGER_BUTTONS["重命名"])
            editor.name_dialog("^合并辅助图层$", "Bohai")
            self.wait_registry("bohai_area_gk120", ["Bohai_Area|0|0|0"])
            editor.shot("manager-renamed")

            self.select_first_layer(manager)
            editor.click_in(manager, MANAGER_BUTTONS["隐藏"])
            self.wait_registry("bohai_area_gk120", ["Bohai_Area|1|0|0"])
            editor.wait_drawn()
            hidden = editor.shot("bohai-hidden")
            self.assertLess(hidden.count(BOHAI_PROBE, yellow), drawn.count(BOHAI_PROBE, yellow) // 10)

            self.select_first_layer(manager)
            editor.click_in(manager, MANAGER_BUTTONS["显示比例"])
            self.fill_fields("^显示比例尺范围设置$", "500000", "10000")
            self.wait_registry("bohai_area_gk120", ["Bohai_Area|1|500000|10000"])
            editor.shot("manager-scale-range")

            # A tap on the Hawaii chart's row shows its layer; 删除图层 asks and drops it.
            first_row = self.first_row_box(manager)
            bohai_row = editor.desktop.grab().crop(first_row)
            editor.desktop.click(LIST_ROW_X, LIST_ROW_FIRST_Y + LIST_ROW_PITCH)
            wait_for(lambda: editor.desktop.grab().crop(first_row).rgb != bohai_row.rgb, STEP_TIMEOUT,
                     "the manager to list the Hawaii chart's layer")
            editor.shot("manager-places")
            self.select_first_layer(manager)
            editor.click_in(manager, MANAGER_BUTTONS["删除图层"])
            editor.answer(shot="delete-question")  # "确定要删除选择的辅助图层吗？"
            self.wait_registry(PLACES_CHART, [])
            editor.shot("manager-deleted")
            self.assertEqual(editor.close(), 0)

            # The next start keeps both charts; a message of an interrupted import would stay open
            # and keep the close from reaching the window.
            editor.start()
            editor.shot("started-again")
            for chart in ("bohai_area_gk120", PLACES_CHART):
                self.assertTrue(os.path.exists(self.store(chart)), chart)
            self.assertEqual(editor.close(), 0)

    @staticmethod
    def renamed_shapefile(shapefile, name, work):
        """The shapefile's files copied into the work folder under another base name; the copy's path."""
        base = os.path.splitext(shapefile)[0]
        for extension in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
            if os.path.exists(base + extension):
                shutil.copyfile(base + extension, os.path.join(work, name + extension))
        return os.path.join(work, name + ".shp")

    def aside(self, dialog):
        """Moves a dialog shown over the chart's middle to the lower left, as a user drags it out
        of the way of the chart; returns it where it now is, once the screen has been drawn
        again around it."""
        window = dialog[0]
        self.desktop.x(["xdotool", "windowmove", str(window), *map(str, MANAGER_ASIDE)])
        wait_for(lambda: self.desktop.geometry(window)[:2] == MANAGER_ASIDE, STEP_TIMEOUT, "the dialog to move aside")
        self.editor.wait_drawn(settle=0.5)
        return (window, *self.desktop.geometry(window))

    @staticmethod
    def first_row_box(manager):
        _, left, top, _, _ = manager
        return moved(MANAGER_FIRST_ROW_BOX, (left, top))

    def select_first_layer(self, manager):
        """A tap on the manager's first row; returns once the row shows itself selected (each
        command that changes the layers lists them afresh, unselected)."""
        box = self.first_row_box(manager)
        self.editor.click_in(manager, MANAGER_FIRST_ROW)
        wait_for(lambda: self.desktop.grab().count(box, selection_blue) > (box[2] - box[0]) * (box[3] - box[1]) // 2,
                 STEP_TIMEOUT, "the manager's first layer to be selected")

    def wait_registry(self, chart, expected):
        """Waits until the chart's store holds the layers `expected` (as registry() prints them):
        the program writes it after the dialog that asked for the change has closed."""
        seen = []

        def written():
            seen[:] = registry(self.store(chart))
            return seen == expected
        try:
            wait_for(written, STEP_TIMEOUT, "%s to hold %r" % (chart, expected))
        except StepFailed:
            self.fail("%s holds %r, not %r" % (chart, seen, expected))

    def store(self, chart):
        return os.path.join(self.editor.app_folder, "data", chart + ".ode")

    def open_shape_import(self):
        """导入, then 导入Shape: the import dialog."""
        self.desktop.click(*IMPORT_TOOL)
        choice = self.editor.dialog("^数据导入$")
        self.editor.click_in(choice, IMPORT_SHAPE_BUTTON)
        return self.editor.dialog("^导入Shape$")

    def choose_source(self, dialog, entry, shot):
        """The source system at position `entry` of the list, chosen in its drop-down: the keys go to
        the list once it is open (it takes the keyboard when it opens), and the list has closed
        before the step ends."""
        _, left, top, _, _ = dialog
        around = [moved(box, (left, top)) for box in (SHAPE_ABOVE_SOURCE_BOX, SHAPE_BELOW_SOURCE_BOX)]
        self.desktop.x(["xdotool", "mousemove", "--sync", str(left + SHAPE_SOURCE_LIST[0]), str(top + SHAPE_SOURCE_LIST[1])])
        self.editor.wait_drawn(settle=0.3)  # the list's box shows the pointer over it
        before = self.desktop.grab()
        self.desktop.x(["xdotool", "click", "1"])
        wait_for(lambda: any(self.desktop.grab().crop(box).rgb != before.crop(box).rgb for box in around), STEP_TIMEOUT,
                 "the list of source systems to open")
        self.desktop.key("Home", *["Down"] * entry, "Return")

        def closed():
            screen = self.desktop.grab()
            return all(screen.crop(box).rgb == before.crop(box).rgb for box in around)
        wait_for(closed, STEP_TIMEOUT, "the list of source systems to close")
        self.editor.shot(shot)

    def fill_fields(self, title, *texts):
        """A dialog's fields from the first, each replaced, then its default button. The dialog
        is a tool window that nothing activates without a window manager: it is given the
        keyboard as a click on its frame would."""
        window, left, top, width, _ = self.editor.dialog(title)
        self.desktop.x(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + 5)])
        self.desktop.x(["xdotool", "windowfocus", "--sync", str(window)])
        self.desktop.wait_keyboard(window)
        for i, text in enumerate(texts):
            if i:
                self.desktop.key("Tab")
            self.desktop.key("ctrl+a")
            self.desktop.type(text)
        self.editor.shot("fields-" + title.strip("^$"))
        self.desktop.key("Return")
        self.editor.gone(window)

    def assert_where_cs2cs_puts_it(self):
        """The area's first stored point is the shapefile's first vertex as cs2cs projects it."""
        if not (shutil.which("cs2cs") and shutil.which("shpdump")):
            print("cs2cs or shpdump is not installed: the stored point is not compared")
            return
        dump = subprocess.run(["shpdump", "-precision", "17", BOHAI], stdout=subprocess.PIPE, text=True,
                              timeout=60).stdout
        # The first vertex line of the first shape, "(x,y, z) Ring".
        vertex = re.search(r"^\s*\(([-+.\deE]+),([-+.\deE]+),", dump.split("Shape:0", 1)[1], re.MULTILINE)
        x, y = float(vertex.group(1)), float(vertex.group(2))
        projected = subprocess.run(["cs2cs", "-f", "%.4f", *GAUSS_KRUGER_120.split(), "+to", *WORLD_MERCATOR.split()],
                                   input="%r %r\n" % (x, y), stdout=subprocess.PIPE, text=True, timeout=60).stdout.split()
        expected = float(projected[0]), float(projected[1])
        with sqlite3.connect("file:%s?mode=ro" % self.store("bohai_area_gk120"), uri=True) as db:
            blob = db.execute("SELECT TAVRIK_GE FROM `bohai_area_gk120` ORDER BY TAVRIK_ID LIMIT 1").fetchone()[0]
        db.close()
        # The geometry blob: point count, part count, the part sizes when there are two or more,
        # then the points as little-endian int32 centimetres.
        points, parts = struct.unpack_from("<2i", blob)
        stored = tuple(v / 100.0 for v in struct.unpack_from("<2i", blob, 8 + (4 * parts if parts >= 2 else 0)))
        self.assertGreater(points, 4000)
        self.assertLess(max(abs(a - b) for a, b in zip(stored, expected)), 0.02, (stored, expected))


if __name__ == "__main__":
    unittest.main()
