"""The chart window's pointer and keys with the built program on a real X display, over the NOAA
cell: a single tap on the chart's row goes to the chart; a tap just right of the side panel's
column, below the list's rows, reaches the chart; beside Chesapeake Channel Lighted Buoy 86, where the ends
of a depth contour lie within reach too, measuring to Thomas Point Shoal Light snaps to both;
Escape on the chart changes nothing, and Escape in the measuring dialog closes it; a correction
line drawn the same way has its first vertex on the buoy, a double click on the light adds one
vertex, the line as long as geod measures between the two."""

import os
import shutil
import subprocess
import time
import unittest

from desktop import STEP_TIMEOUT, Desktop, wait_for
from editor import (CHART_MIDDLE, DOUBLE_TAP_WAIT, IDENTIFY_CLOSE_BUTTON, IDENTIFY_TOOL, LIST_ROW_FIRST_Y, LIST_ROW_X,
                    Editor)
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CELL = os.path.join(NOAA, "US4MD81M.000")
BUOY = ("BOYLAT", "Chesapeake Channel Lighted Buoy 86")
LIGHT = ("LNDMRK", "Thomas Point Shoal Light")
# The chart window's middle, where the locate dialog puts the place it goes to, and the scale it
# is given there (on the equator; about 12.5 m a pixel at 38.9 N, where a depth contour passes 4
# to 6 pixels south of the buoy).
WINDOW_MIDDLE = (960, 540)
READOUT_SCALE = 80000
PIXEL_MM = 0.2
# The chart module's 量算, and the measuring dialog's 开启捕捉 from its corner.
MEASURE_TOOL = (274, 122)
MEASURE_SNAP_BOX = (30, 43)
# Just right of the side panel's column (the list's scroll bar runs along its inside edge), below
# the list's one row.
BESIDE_THE_LIST = (480, 600)
# Where the identify result window goes while the buoy in the chart's middle is tapped.
IDENTIFY_ASIDE = (1300, 300)
WGS84 = ["+proj=merc", "+ellps=WGS84"]


def ogr_position(layer, name):
    """(longitude, latitude) of the named object as GDAL reads the cell with its updates."""
    out = subprocess.run(["ogrinfo", "-ro", "-q", CELL, layer, "-where", "OBJNAM = '%s'" % name],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60).stdout
    for line in out.splitlines():
        if line.strip().startswith("POINT ("):
            return tuple(map(float, line.strip()[7:-1].split()))
    raise AssertionError("ogrinfo does not find %s %r" % (layer, name))


def mercator(points):
    """cs2cs: longitude and latitude to the program's world frame, Mercator metres of WGS 84."""
    text = "".join("%.9f %.9f\n" % p for p in points)
    out = subprocess.run(["cs2cs", "-f", "%.4f", "+proj=longlat", "+ellps=WGS84", "+to", *WGS84], input=text,
                         stdout=subprocess.PIPE, text=True, timeout=60, check=True).stdout
    return [tuple(map(float, line.split()[:2])) for line in out.splitlines()]


def longlat(points):
    """cs2cs: the world frame's metres back to longitude and latitude."""
    text = "".join("%.4f %.4f\n" % p for p in points)
    out = subprocess.run(["cs2cs", "-f", "%.9f", *WGS84, "+to", "+proj=longlat", "+ellps=WGS84"], input=text,
                         stdout=subprocess.PIPE, text=True, timeout=60, check=True).stdout
    return [tuple(map(float, line.split()[:2])) for line in out.splitlines()]


def geod_metres(a, b):
    """geod: the ellipsoidal distance between two (longitude, latitude)."""
    out = subprocess.run(["geod", "+ellps=WGS84", "-I", "+units=m", "-f", "%.4f"],
                         input="%.9f %.9f %.9f %.9f\n" % (a[1], a[0], b[1], b[0]),
                         stdout=subprocess.PIPE, text=True, timeout=60, check=True).stdout
    return float(out.split()[2])


def degrees_minutes(value, positive, negative):
    whole = int(abs(value))
    return "%d %.4f%s" % (whole, (abs(value) - whole) * 60, positive if value >= 0 else negative)


def changed(screen, reference, box):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom, 4) for x in range(left, right, 4)
               if sum(abs(a - b) for a, b in zip(screen.pixel(x, y), reference.pixel(x, y))) > 60)


@unittest.skipUnless(os.path.isdir(NOAA) and all(shutil.which(t) for t in ("ogrinfo", "cs2cs", "geod")),
                     "the NOAA cell or ogrinfo, cs2cs and geod are missing")
class ChartTools(unittest.TestCase):
    def test_taps_double_clicks_snapping_and_escape_as_a_user_meets_them(self):
        buoy, light = ogr_position(*BUOY), ogr_position(*LIGHT)
        work = work_folder("chart-tools")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "chart-tools"), work) as desktop:
            editor = Editor.installed(desktop, os.path.join(work, "program"), "editor")
            editor.start()
            # The pointer has not moved over the window yet: the read-out names the window's top-left corner.
            editor.shot("readout-before-the-pointer-moves")
            editor.begin_editing()
            editor.import_s57_folders([NOAA])
            editor.wait_drawn()
            before = editor.shot("imported")

            # One tap on the chart's row goes to the chart.
            desktop.click(LIST_ROW_X, LIST_ROW_FIRST_Y)
            seen = editor.wait_chart()
            editor.shot("row-tapped")
            self.assertGreater(changed(seen, before, (700, 200, 1300, 900)), 1000, "the view went to the chart")

            # Just right of the panel's column, below the list's row, a tap identifies what lies there.
            desktop.click(*IDENTIFY_TOOL)
            time.sleep(DOUBLE_TAP_WAIT)
            desktop.click(*BESIDE_THE_LIST)
            result = editor.dialog("^物标信息$")
            editor.shot("identify-beside-the-list")
            editor.click_in(result, IDENTIFY_CLOSE_BUTTON)
            editor.gone(result[0])

            # Go to the buoy; a pixel is some 12.5 m.
            editor.locate(degrees_minutes(buoy[0], "E", "W"), degrees_minutes(buoy[1], "N", "S"), READOUT_SCALE)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            editor.wait_chart((500, 100, 1900, 1000))
            per_metre = 1000 / PIXEL_MM / READOUT_SCALE
            (bx, by), (lx, ly) = mercator([buoy, light])
            beside_buoy = (WINDOW_MIDDLE[0] + 2, WINDOW_MIDDLE[1] - 2)
            on_light = (round(WINDOW_MIDDLE[0] + (lx - bx) * per_metre), round(WINDOW_MIDDLE[1] - (ly - by) * per_metre))
            expected = geod_metres(buoy, light)

            # Identify lists the buoy's coded values as the cell stores them; its long name ends
            # in dots in the list and stands whole in the field below once its row is chosen.
            desktop.click(*IDENTIFY_TOOL)
            result = editor.dialog("^物标信息$")
            # The result window opens over the chart's middle, where the buoy is: aside with it.
            desktop.x(["xdotool", "windowmove", str(result[0]), *map(str, IDENTIFY_ASIDE)])
            wait_for(lambda: desktop.geometry(result[0])[:2] == IDENTIFY_ASIDE, STEP_TIMEOUT, "the result window aside")
            result = (result[0], *IDENTIFY_ASIDE, *result[3:])
            time.sleep(DOUBLE_TAP_WAIT)
            desktop.click(*beside_buoy)
            time.sleep(2)
            editor.shot("identify-buoy")
            editor.click_in(result, IDENTIFY_CLOSE_BUTTON)
            editor.gone(result[0])

            # Measuring from the buoy to the light; only Escape in the dialog closes it.
            editor.open_module("charts")
            desktop.click(*MEASURE_TOOL)
            measure = editor.dialog("^距离量算$")
            editor.click_in(measure, MEASURE_SNAP_BOX)
            time.sleep(DOUBLE_TAP_WAIT)
            for at, double in ((beside_buoy, False), (on_light, True)):
                desktop.x(["xdotool", "mousemove", "--sync", str(at[0] + 2), str(at[1] + 2)])
                time.sleep(0.5)
                desktop.x(["xdotool", "mousemove", "--sync", *map(str, at)])
                time.sleep(0.5)
                desktop.x(["xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", "1"])
                time.sleep(DOUBLE_TAP_WAIT)
            editor.shot("measured-buoy-to-light-%.3f-NM" % (expected / 1852))
            desktop.x(["xdotool", "windowfocus", "--sync", str(editor.window)])
            desktop.wait_keyboard(editor.window)
            editor.wait_drawn()
            measured = desktop.grab()
            desktop.key("Escape")
            editor.wait_drawn()
            editor.shot("escape-on-the-chart")
            self.assertEqual(desktop.windows("^距离量算$"), [measure[0]], "Escape on the chart leaves measuring on")
            self.assertLess(changed(desktop.grab(), measured, (500, 100, 1900, 1000)), 20, "the measured line stays")
            desktop.x(["xdotool", "windowfocus", "--sync", str(measure[0])])
            desktop.wait_keyboard(measure[0])
            desktop.key("Escape")
            editor.gone(measure[0])
            editor.wait_drawn()
            editor.shot("escape-in-the-measuring-dialog")

            # A correction line drawn the same way is as long: a tap beside the buoy, a double click on
            # the light. (Drawn after measuring: the chart module too grabs the vertices of the
            # object last edited, which would take the measuring taps.)
            editor.add_correction_line(2, [beside_buoy, on_light], double={1})
            editor.wait_drawn()
            editor.shot("correction-buoy-to-light")
            rows = editor.overlay_rows("correct.lst")
            self.assertEqual(len(rows), 1, rows)
            vertices = [(x / 100, y / 100) for x, y in rows[0][1]]
            self.assertEqual(len(vertices), 2, "the double click added one vertex: %r" % vertices)
            for stored, charted in zip(vertices, [(bx, by), (lx, ly)]):
                self.assertLess(max(abs(a - b) for a, b in zip(stored, charted)), 0.05, (stored, charted))
            length = geod_metres(*longlat(vertices))
            self.assertAlmostEqual(length, expected, delta=0.05)
            print("the line: %.2f m, geod between the charted buoy and light: %.2f m (%.3f NM)"
                  % (length, expected, expected / 1852))
            self.assertEqual(editor.close(), 0)


if __name__ == "__main__":
    unittest.main()
