"""A hydrographer's working day with the built program on a real X display: first start, begin
editing, import the Chart 1 and NOAA folders, look at Annapolis harbour at about 1:20,000,
identify a buoy, switch to night colours, draw a correction snapped to the buoy, add a notice and
a route with legs, export the route as GPX, bring the route into view with a tap on its row, add a
notice and give it typed coordinates with Enter, synchronise; a restart finds the view, the list and the
edits as they were left; a second user synchronises and sees the charts and the edits drawn."""

import json
import math
import os
import shutil
import subprocess
import unittest

from desktop import START_TIMEOUT, Desktop, wait_for
from editor import CHART_MIDDLE, IDENTIFY_CLOSE_BUTTON, SYNCHRONISE, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")
CELLS = 15  # US4MD81M and the 14 cells of the Chart 1 views
# Annapolis harbour entrance, as the locate dialog takes it.
ANNAPOLIS = ("76 27.890W", "38 57.810N", 20000)
# There, the NOAA lighted data buoy "AN".
DATA_BUOY = (1464, 534)
CHART_AREA = (500, 100, 1900, 1000)
GPX_SCHEMA = os.path.join(DATA, "gpx", "gpx-1.1.xsd")

# The edits, in open water east of the harbour entrance (clear of the coordinate editors, which
# are moved below the side panel): a solid line (实线, the third line style) through the buoy,
# a point notice and a route of three way points.
CORRECTION_STYLE_ROW = 2
CORRECTION_LINE = [(1330, 610), DATA_BUOY, (1600, 470)]
NOTICE_AT = (1380, 300)
ROUTE = [(1250, 760), (1560, 640), (1780, 330)]
ROUTE_NAME, NOTICE_NAME, NOTICE_TEXT = "Severn approach", "AN buoy", "Data buoy AN off station"
# The notice given typed coordinates: its place this many pixels from the route's first tap,
# clear of the other edits; it is first tapped this many pixels from there.
TYPED_NOTICE_NAME, TYPED_NOTICE_TEXT, TYPED_NOTICE_OFFSET = "Typed", "Placed by its coordinates", (-150, -100)
TYPED_NOTICE_TAPPED = (-60, -120)
# At the read-out's 1:20,000 a pixel of 0.2 mm is 4 m of the chart's frame: 400 of its hundredths.
HUNDREDTHS_PER_PIXEL = 400
WINDOW_MIDDLE = (960, 540)
# The stored vertices' frame: the Mercator projection of the WGS-84 ellipsoid.
WGS84_A, WGS84_F = 6378137.0, 1 / 298.257223563


def middle(a, b):
    return ((a[0] + b[0]) // 2, (a[1] + b[1]) // 2)


def around(point, half=6):
    return (point[0] - half, point[1] - half, point[0] + half + 1, point[1] + half + 1)


# Where each module's edits show: the middles of the correction's segments and of the route's
# legs, and the notice's marker above its point.
PROBES = {
    "corrections": [around(middle(a, b)) for a, b in zip(CORRECTION_LINE, CORRECTION_LINE[1:])],
    "routes": [around(middle(a, b)) for a, b in zip(ROUTE, ROUTE[1:])],
    "notices": [(NOTICE_AT[0] - 12, NOTICE_AT[1] - 40, NOTICE_AT[0] + 13, NOTICE_AT[1] + 1)],
}


def changed(screen, reference, box):
    """How many pixels of the box differ clearly between two screens."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if sum(abs(a - b) for a, b in zip(screen.pixel(x, y), reference.pixel(x, y))) > 60)


def mercator_hundredths(longitude, latitude):
    e = math.sqrt(WGS84_F * (2 - WGS84_F))
    phi = math.radians(latitude)
    x = WGS84_A * math.radians(longitude)
    y = WGS84_A * math.log(math.tan(math.pi / 4 + phi / 2) * ((1 - e * math.sin(phi)) / (1 + e * math.sin(phi))) ** (e / 2))
    return round(x * 100), round(y * 100)


def degrees_of(hundredths):
    """The longitude and latitude of a point of the chart's frame (the inverse of the above)."""
    e = math.sqrt(WGS84_F * (2 - WGS84_F))
    x, y = hundredths[0] / 100, hundredths[1] / 100
    t = math.exp(-y / WGS84_A)
    phi = math.pi / 2 - 2 * math.atan(t)
    for _ in range(10):
        phi = math.pi / 2 - 2 * math.atan(t * ((1 - e * math.sin(phi)) / (1 + e * math.sin(phi))) ** (e / 2))
    return math.degrees(x / WGS84_A), math.degrees(phi)


def degrees_minutes(value, positive, negative):
    """Degrees as the coordinate editor takes them, "76 27.4100W", and the degrees that text
    stands for."""
    whole, minutes = divmod(abs(value) * 60, 60)
    text = "%d %.4f%s" % (whole, minutes, positive if value >= 0 else negative)
    return text, math.copysign(int(whole) + float("%.4f" % minutes) / 60, value)


def mismatch(before, after, at_before, at_after, half=20):
    """The share of the pixels of a box about `at_before` in one screen that differ clearly from
    those of the box about `at_after` in another."""
    differing = 0
    for dy in range(-half, half + 1):
        for dx in range(-half, half + 1):
            a = before.pixel(at_before[0] + dx, at_before[1] + dy)
            b = after.pixel(at_after[0] + dx, at_after[1] + dy)
            differing += sum(abs(p - q) for p, q in zip(a, b)) > 60
    return differing / (2 * half + 1) ** 2


def buoy_position():
    """Where the cell puts the data buoy "AN", as GDAL reads it (with the updates applied); None
    without ogrinfo."""
    if shutil.which("ogrinfo") is None:
        return None
    out = subprocess.run(["ogrinfo", "-ro", "-q", os.path.join(NOAA, "US4MD81M.000"), "BOYSPP",
                          "-where", "OBJNAM = 'NOAA Lighted Data Buoy AN'"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60).stdout
    for line in out.splitlines():
        if line.strip().startswith("POINT ("):
            longitude, latitude = map(float, line.strip()[7:-1].split())
            return longitude, latitude
    return None


def brightness(screen):
    left, top, right, bottom = CHART_AREA
    pixels = [sum(screen.pixel(x, y)) for y in range(top, bottom, 16) for x in range(left, right, 16)]
    return sum(pixels) / len(pixels)


@unittest.skipUnless(os.path.isdir(NOAA) and os.path.isdir(CHART1), "the S-57 test data is not in ../shared/data")
class WorkingDay(unittest.TestCase):
    def test_a_day_of_work_survives_a_restart_and_reaches_the_second_user(self):
        # Where each module's edits show; the typed notice adds its own.
        self.probes = {module: list(boxes) for module, boxes in PROBES.items()}
        work = work_folder("working-day")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "working-day"), work) as desktop:
            first = Editor.installed(desktop, os.path.join(work, "first-user"), "first")
            first.start()
            screen = first.shot("first-start")
            # The base map and the road map fill the chart window: land and sea, not one colour.
            self.assertGreater(screen.colours((500, 200, 1900, 1000)), 1)

            first.begin_editing()
            first.wait_drawn()
            first.shot("editing")

            first.import_s57_folders([NOAA, CHART1])
            self.assertEqual(len(first.data_files()), CELLS, first.data_files())
            self.assertIn("cells.cat", first.data_files("*.cat"))
            first.wait_drawn()
            first.shot("imported")

            # The NOAA cell heads the list; a double tap shows it whole. The locate dialog (a double
            # tap on the read-out) goes to Annapolis at 1:20,000.
            first.show_chart_of_row(1)
            first.wait_chart()
            overview = first.shot("noaa-cell")
            self.assertGreater(overview.colours((700, 200, 1300, 900)), 20, "the cell is drawn")
            first.locate(*ANNAPOLIS)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            first.wait_chart((500, 100, 1900, 1000))
            harbour = first.shot("harbour-1-20000")
            self.assertGreater(harbour.colours((500, 100, 1900, 1000)), 20)

            # Identify the NOAA data buoy east of the harbour entrance.
            result = first.identify_at(DATA_BUOY)
            first.shot("identify-buoy")
            first.click_in(result, IDENTIFY_CLOSE_BUTTON)
            first.gone(result[0])

            # Night colours: the chart window turns dark.
            first.choose_night_colours()
            wait_for(lambda: brightness(desktop.grab()) < brightness(harbour) / 2, START_TIMEOUT, "night colours")
            first.wait_drawn()
            night = first.shot("night")

            self.draw_the_edits(first)
            self.export_the_route(first, os.path.join(work, "severn.gpx"))
            self.tap_the_route_row(first)
            self.add_the_typed_notice(first)
            # Back to the harbour at 1:20,000, where the edits were drawn.
            first.locate(*ANNAPOLIS)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            first.wait_chart((500, 100, 1900, 1000))
            self.assert_edits_drawn(first, night)
            edits = {store: first.overlay_rows(store) for store in ("correct.lst", "announce.lst", "route.lst")}

            first.synchronise()
            manifests = wait_for(lambda: [p for p in os.listdir(os.path.join(work, "standin-data"))
                                          if os.path.isfile(os.path.join(work, "standin-data", p, "manifest.json"))],
                                 30, "the workspace on the stand-in")
            with open(os.path.join(work, "standin-data", manifests[0], "manifest.json")) as manifest:
                stored = manifest.read()
            for name in first.data_files() + sorted(edits):
                self.assertIn('"%s"' % name, stored)

            self.assertEqual(first.close(), 0)
            scale = float(first.setting("ChartScale"))
            centre = (first.setting("ChartCenterX"), first.setting("ChartCenterY"))
            self.assertTrue(15000 < scale < 25000, scale)

            # Close and start again: the view and the list are as they were left.
            first.start()
            first.wait_chart((500, 100, 1900, 1000))
            again = first.shot("restarted")
            self.assertGreater(again.colours((500, 100, 1900, 1000)), 20)
            # The colour scheme is a setting of the session (only the settings export writes it): the
            # restart shows the harbour it was closed on, in day colours again.
            self.assertLess(sum(abs(a - b) for a, b in zip(again.rgb[::997], harbour.rgb[::997])) / (len(harbour.rgb) // 997), 40,
                            "the restarted window shows the harbour it was closed on")
            self.assertLess(brightness(night), brightness(again) / 2)
            # The edits are as they were left, and drawn where they were drawn.
            self.assertEqual({store: first.overlay_rows(store) for store in edits}, edits)
            self.assert_edits_drawn(first, harbour)
            self.assertEqual(first.close(), 0)
            # The view comes back as it was left (the stored scale is a float: a rounding is allowed).
            self.assertAlmostEqual(float(first.setting("ChartScale")) / scale, 1, delta=1e-3)
            self.assertEqual((first.setting("ChartCenterX"), first.setting("ChartCenterY")), centre)

            # The second user, in an application folder of its own, synchronises and sees the charts.
            second = Editor.installed(desktop, os.path.join(work, "second-user"), "second")
            second.start()
            second.shot("first-start")
            # The list comes with the start; 同步 (which asks nothing while not editing, and only
            # fetches the list again) and a double tap fetch and draw the cell.
            self.assertIn("cells.cat", second.data_files("*.cat"))
            lists = desktop.storage_requests("/storage/1")
            desktop.click(*SYNCHRONISE)
            wait_for(lambda: desktop.storage_requests("/storage/1") > lists, START_TIMEOUT, "the list fetched again")
            second.show_chart_of_row(1)
            # The cell's file comes after the list: the frame before it shows only the cell's frame.
            wait_for(lambda: "US4MD81M.oec" in second.data_files(), START_TIMEOUT, "the cell to be fetched")
            # The synchronisation goes on fetching the overlay stores after the cell, and each
            # arrival starts the picture again: judge the picture that settles with the chart.
            seen = second.wait_chart()
            second.shot("noaa-cell")
            self.assertGreater(seen.colours((700, 200, 1300, 900)), 20, "the second user sees the cell")
            self.assertIn("US4MD81M.oec", second.data_files())
            # The first user's edits came with the synchronisation, and show where the first
            # user drew them.
            self.assertEqual({store: second.overlay_rows(store) for store in edits}, edits)
            second.locate(*ANNAPOLIS)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            second.wait_chart((500, 100, 1900, 1000))
            self.assert_edits_drawn(second, harbour)
            self.assertEqual(second.close(), 0)

    def draw_the_edits(self, first):
        """The correction, the notice and the route, each checked in its store."""
        first.add_correction_line(CORRECTION_STYLE_ROW, CORRECTION_LINE)
        corrections = first.overlay_rows("correct.lst")
        self.assertEqual(len(corrections), 1, corrections)
        name, vertices, _ = corrections[0]
        self.assertEqual((name, len(vertices)), ("实线", 3))
        # The tap beside the buoy stored the buoy's own position, not the pointer's (a pixel is
        # about 4 m here); the taps in open water stored positions apart from it.
        buoy = buoy_position()
        if buoy is None:
            print("ogrinfo is not installed: the snapped vertex is not compared with the cell")
        else:
            expected = mercator_hundredths(*buoy)
            self.assertLessEqual(max(abs(a - b) for a, b in zip(vertices[1], expected)), 2, (vertices[1], expected))
            self.assertGreater(min(math.dist(v, expected) for v in (vertices[0], vertices[2])), 10000)

        first.add_point_notice(NOTICE_NAME, NOTICE_TEXT, NOTICE_AT)
        notices = first.overlay_rows("announce.lst")
        self.assertEqual([(n, len(v)) for n, v, _ in notices], [(NOTICE_NAME, 1)])

        first.add_route(ROUTE_NAME, ROUTE)
        routes = first.overlay_rows("route.lst")
        self.assertEqual([(n, len(v)) for n, v, _ in routes], [(ROUTE_NAME, 3)])
        self.assertEqual(len(json.loads(routes[0][2])), 3, "one leg record per way point")

    def export_the_route(self, first, path):
        """导出 of the selected route; the file is GPX 1.1 and gpsbabel reads its three points."""
        first.export_selected_route(path)
        self.assertTrue(os.path.isfile(path))
        if shutil.which("xmllint"):
            schema = ["--schema", GPX_SCHEMA] if os.path.isfile(GPX_SCHEMA) else []
            checked = subprocess.run(["xmllint", "--noout", *schema, path], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, timeout=60)
            self.assertEqual(checked.returncode, 0, checked.stdout)
        if shutil.which("gpsbabel"):
            read = subprocess.run(["gpsbabel", "-r", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "-"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
            self.assertEqual(read.returncode, 0, read.stdout)
            self.assertEqual(len(read.stdout.strip().splitlines()), 1 + len(ROUTE), read.stdout)

    def tap_the_route_row(self, first):
        """A tap on the route's row centres the chart on the route: the picture about each way
        point moves with it, by what brings the middle of the route's box to the window's middle,
        and matches there what it was before."""
        first.open_module("routes")
        first.wait_drawn()
        before = first.shot("route-before-row-tap")
        first.tap_route_row(1)
        first.wait_drawn()
        after = first.shot("route-row-tapped")
        _, vertices, _ = first.overlay_rows("route.lst")[0]
        middle = ((min(x for x, _ in vertices) + max(x for x, _ in vertices)) / 2,
                  (min(y for _, y in vertices) + max(y for _, y in vertices)) / 2)
        for tapped, vertex in zip(ROUTE, vertices):
            # Where the way point stands now, the window's middle being the box's (screen rows
            # run south); the tap put it on its pixel or a snapped vertex a few pixels off.
            now = (round(WINDOW_MIDDLE[0] + (vertex[0] - middle[0]) / HUNDREDTHS_PER_PIXEL),
                   round(WINDOW_MIDDLE[1] - (vertex[1] - middle[1]) / HUNDREDTHS_PER_PIXEL))
            best = min(mismatch(before, after, tapped, (now[0] + dx, now[1] + dy))
                       for dy in range(-6, 7, 2) for dx in range(-6, 7, 2))
            self.assertLess(best, 0.2, "the way point tapped at %r is not about %r" % (tapped, now))
            self.assertGreater(mismatch(before, after, tapped, tapped), 0.2, "the chart did not move")

    def add_the_typed_notice(self, first):
        """A point notice tapped on the chart, then given typed coordinates (degrees and minutes)
        for its chosen vertex and Enter: stored at the typed place, the editor closed."""
        _, vertices, _ = first.overlay_rows("route.lst")[0]
        place = (vertices[0][0] + TYPED_NOTICE_OFFSET[0] * HUNDREDTHS_PER_PIXEL,
                 vertices[0][1] - TYPED_NOTICE_OFFSET[1] * HUNDREDTHS_PER_PIXEL)
        longitude, latitude = degrees_of(place)
        (typed_longitude, longitude), (typed_latitude, latitude) = (degrees_minutes(longitude, "E", "W"),
                                                                    degrees_minutes(latitude, "N", "S"))
        # The view shows the route's box in the window's middle since its row was tapped.
        tapped = (WINDOW_MIDDLE[0] + TYPED_NOTICE_TAPPED[0], WINDOW_MIDDLE[1] + TYPED_NOTICE_TAPPED[1])
        first.add_point_notice_typed(TYPED_NOTICE_NAME, TYPED_NOTICE_TEXT, tapped, typed_longitude, typed_latitude)
        self.assertEqual(first.open_messages(), [], "Enter moved the chosen vertex without a word")
        notices = first.overlay_rows("announce.lst")
        self.assertEqual([(n, len(v)) for n, v, _ in notices], [(NOTICE_NAME, 1), (TYPED_NOTICE_NAME, 1)])
        expected = mercator_hundredths(longitude, latitude)
        self.assertLessEqual(max(abs(a - b) for a, b in zip(notices[1][1][0], expected)), 2, (notices[1][1][0], expected))
        # In the harbour's view its marker stands above the place, offset from the first tap.
        at = (ROUTE[0][0] + TYPED_NOTICE_OFFSET[0], ROUTE[0][1] + TYPED_NOTICE_OFFSET[1])
        self.probes["notices"].append((at[0] - 14, at[1] - 44, at[0] + 15, at[1] + 5))

    def assert_edits_drawn(self, editor, before):
        """Each editing module, opened, draws its edits where the first user drew them."""
        for module in ("corrections", "notices", "routes"):
            editor.open_module(module)
            editor.wait_drawn()
            screen = editor.shot("edits-" + module)
            for box in self.probes[module]:
                self.assertGreater(changed(screen, before, box), 8, "%s drawn in %r" % (module, box))
        editor.open_module("charts")


if __name__ == "__main__":
    unittest.main()
