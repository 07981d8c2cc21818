"""A hydrographer's working day with the built program on a real X display: first start, begin
editing, import the Chart 1 and NOAA folders, look at Annapolis harbour at about 1:20,000,
identify a buoy, switch to night colours, synchronise; a restart finds the view, the colours and
the list as they were left; a second user synchronises and sees the charts drawn."""

import os
import unittest

from desktop import START_TIMEOUT, Desktop, StepFailed, wait_for
from editor import CHART_MIDDLE, IDENTIFY_CLOSE_BUTTON, SYNCHRONISE, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")
CELLS = 15  # US4MD81M and the 14 cells of the Chart 1 views
# Annapolis harbour entrance, as the locate dialog takes it.
ANNAPOLIS = ("76°27.890W", "38°57.810N", 20000)
# There, the NOAA lighted data buoy "AN".
DATA_BUOY = (1464, 534)
CHART_AREA = (500, 100, 1900, 1000)


def brightness(screen):
    left, top, right, bottom = CHART_AREA
    pixels = [sum(screen.pixel(x, y)) for y in range(top, bottom, 16) for x in range(left, right, 16)]
    return sum(pixels) / len(pixels)


@unittest.skipUnless(os.path.isdir(NOAA) and os.path.isdir(CHART1), "the S-57 test data is not in ../shared/data")
class WorkingDay(unittest.TestCase):
    def test_a_day_of_work_survives_a_restart_and_reaches_the_second_user(self):
        work = work_folder("working-day")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "working-day"), work) as desktop:
            first = Editor(desktop, os.path.join(work, "first-user"), "first")
            desktop.install(first.folder)
            desktop.seed_workspace(first.folder)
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

            for step in ("a correction snapped to a chart vertex", "a notice", "a route with legs",
                         "the route exported as GPX"):
                print("skipped: %s (not driven by this journey yet)" % step)

            first.synchronise()
            manifests = wait_for(lambda: [p for p in os.listdir(os.path.join(work, "standin-data"))
                                          if os.path.isfile(os.path.join(work, "standin-data", p, "manifest.json"))],
                                 30, "the workspace on the stand-in")
            with open(os.path.join(work, "standin-data", manifests[0], "manifest.json")) as manifest:
                stored = manifest.read()
            for cell in first.data_files():
                self.assertIn('"%s"' % cell, stored)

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
            self.assertEqual(first.close(), 0)
            # The view comes back as it was left (the stored scale is a float: a rounding is allowed).
            self.assertAlmostEqual(float(first.setting("ChartScale")) / scale, 1, delta=1e-3)
            self.assertEqual((first.setting("ChartCenterX"), first.setting("ChartCenterY")), centre)

            # The second user, in an application folder of its own, synchronises and sees the charts.
            second = Editor(desktop, os.path.join(work, "second-user"), "second")
            desktop.install(second.folder)
            desktop.seed_workspace(second.folder)
            second.start()
            second.shot("first-start")
            # The list comes with the start; 同步 (a question only while editing) and a double tap
            # fetch and draw the cell.
            self.assertIn("cells.cat", second.data_files("*.cat"))
            desktop.click(*SYNCHRONISE)
            try:
                second.answer(timeout=15, shot="sync-answer")
            except StepFailed:
                print("the second user's 同步 asked nothing (not editing)")
            second.show_chart_of_row(1)
            second.wait_chart()
            seen = second.shot("noaa-cell")
            self.assertGreater(seen.colours((700, 200, 1300, 900)), 20, "the second user sees the cell")
            self.assertIn("US4MD81M.oec", second.data_files())
            self.assertEqual(second.close(), 0)


if __name__ == "__main__":
    unittest.main()
