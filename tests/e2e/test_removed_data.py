"""The data folder and the application folder as a user's machine may leave them, each found,
told and mended from the workspace where the program used to show empty lists, draw a damaged
chart as whole, switch folders in silence or not start at all: the data folder removed while the
program is closed (fetched again) and while it runs (made again and said); a route store whose way
point lost a byte, a catalogue whose chart's box did, both still reading, and a cell whose last
4 KiB were zeroed (set aside, said, fetched again, and none of their bytes synchronised); the
settings file cut inside its file list under work not synchronised yet, a route, corrections and
fourteen charts (set aside, said, fresh settings; the run command's next start names the workspace
again; the local route store and catalogue, of which no file list is left, are kept beside the
workspace's and named, and the corrections and charts the workspace does not hold are named and go
up at the next synchronisation, where the workspace and the data folder then agree); an
application folder the user cannot write (said, and no start elsewhere); a catalogue another editor
synchronised with its first entry's length damaged while this copy held none of the charts (named
once, kept aside once and rebuilt as this copy's change, which fetches the workspace's chart into
it, later starts load without a word and the next synchronisation puts it in the workspace's
place); a cell the user may not read, and a cell another editor synchronised with its layer
descriptors damaged (each named once and left as it is, neither moved aside nor fetched again and
again). Ending the edit right after a synchronisation asks first, and loses nothing. The workspace on the stand-in and the local files
are compared after each damage."""

import glob
import json
import os
import shutil
import sqlite3
import stat
import struct
import time
import unittest

from desktop import START_TIMEOUT, STEP_TIMEOUT, Desktop, wait_for
from editor import BEGIN_EDIT, CHART_MIDDLE, SYNC_DONE, UNLISTED_CHARTS_QUESTION, Editor
from e2e_paths import DATA, PROGRAM, SHOTS, STANDIN, work_folder
from test_damaged_catalogue import StandinWorkspace, catalogue_names
from test_working_day import ANNAPOLIS, CORRECTION_STYLE_ROW

NOAA = os.path.join(DATA, "s57", "noaa_US4MD81M")
CHART1 = os.path.join(DATA, "s57", "ecdis_chart1")
CHART_AREA = (500, 100, 1900, 1000)
# A route of two way points in open water east of the harbour entrance at 1:20,000, and another
# north of it.
ROUTE = [(1250, 760), (1560, 640)]
SECOND_ROUTE = [(1250, 560), (1560, 440)]
# A correction line south of them.
CORRECTION_LINE = [(1250, 860), (1560, 840)]
# The command bar's first button (开始编辑 / 结束编辑).
EDIT_BUTTON_BOX = (BEGIN_EDIT[0] - 40, BEGIN_EDIT[1] - 12, BEGIN_EDIT[0] + 40, BEGIN_EDIT[1] + 12)
# A route added after the damaged files were fetched again.
THIRD_ROUTE = [(1250, 360), (1560, 240)]
# An ordinary user's rights over files: root without the rights to override a file's mode.
ORDINARY_USER = ("setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner")
# The layer descriptors of a cell follow its 120-byte header; the header's CRC-32 covers them.
CELL_DESCRIPTORS = 120
# How long a program left alone is watched for a message or a download coming back again.
WATCH_SECONDS = 6


def read(path):
    with open(path, "rb") as f:
        return f.read()


def intact_store(path):
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        verdict = db.execute("PRAGMA integrity_check").fetchall()
    db.close()
    return verdict == [("ok",)]


def flip(path, at):
    """Changes one byte of a file in place."""
    with open(path, "r+b") as f:
        f.seek(at)
        byte = f.read(1)[0]
        f.seek(at)
        f.write(bytes([byte ^ 0x40]))


_MASK = (1 << 64) - 1
_P1, _P2, _P3, _P4, _P5 = (0x9E3779B185EBCA87, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9, 0x85EBCA77C2B2AE63,
                           0x27D4EB2F165667C5)


def _rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & _MASK


def _round(acc, lane):
    return (_rotl((acc + lane * _P2) & _MASK, 31) * _P1) & _MASK


def xxh64(data):
    """XXH64 with seed 0: the storage's hash of a file's bytes."""
    n, at = len(data), 0
    if n >= 32:
        v = [(_P1 + _P2) & _MASK, _P2, 0, (-_P1) & _MASK]
        lanes = struct.unpack_from("<%dQ" % (n // 32 * 4), data)
        for i in range(0, len(lanes), 4):
            v = [_round(v[j], lanes[i + j]) for j in range(4)]
        h = (_rotl(v[0], 1) + _rotl(v[1], 7) + _rotl(v[2], 12) + _rotl(v[3], 18)) & _MASK
        for lane in v:
            h = ((h ^ _round(0, lane)) * _P1 + _P4) & _MASK
        at = n // 32 * 32
    else:
        h = _P5
    h = (h + n) & _MASK
    while at + 8 <= n:
        h = (_rotl(h ^ _round(0, struct.unpack_from("<Q", data, at)[0]), 27) * _P1 + _P4) & _MASK
        at += 8
    if at + 4 <= n:
        h = (_rotl(h ^ (struct.unpack_from("<I", data, at)[0] * _P1 & _MASK), 23) * _P2 + _P3) & _MASK
        at += 4
    while at < n:
        h = (_rotl(h ^ (data[at] * _P5 & _MASK), 11) * _P1) & _MASK
        at += 1
    h = ((h ^ (h >> 33)) * _P2) & _MASK
    h = ((h ^ (h >> 29)) * _P3) & _MASK
    return h ^ (h >> 32)


class StandinStorage(StandinWorkspace):
    """The workspace's committed files on the stand-in, which another editor's synchronisation
    replaces."""

    def commit_as_another_editor(self, name, data):
        """Replaces a committed file as another editor's synchronisation does: a new blob, then the
        manifest, in one rename."""
        entries, folder = self.manifest()
        entry = entries[name]
        assert entry["hash"] == xxh64(self.file(name)), "the storage's hash"
        entry.update(hash=xxh64(data), size=len(data), time=int(time.time()), uploader="FEDCBA9876543210")
        with open(os.path.join(folder, "blobs", "%016X-%d" % (entry["hash"], entry["size"])), "wb") as f:
            f.write(data)
        manifest = os.path.join(folder, "manifest.json")
        with open(manifest + ".new", "w") as f:
            json.dump(list(entries.values()), f)
        os.replace(manifest + ".new", manifest)


def set_writable(folder, writable):
    """Gives or takes the right to write to the folder, the folders in it and their files."""
    for root, folders, files in os.walk(folder):
        for path in [root] + [os.path.join(root, name) for name in folders + files]:
            mode = os.stat(path).st_mode
            os.chmod(path, mode | stat.S_IWUSR if writable else mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))


@unittest.skipUnless(os.path.isdir(NOAA) and os.path.isdir(CHART1), "the S-57 test data is not in ../shared/data")
class RemovedDataFolder(unittest.TestCase):
    def test_removed_and_damaged_data_are_told_and_fetched_again(self):
        work = work_folder("removed-data")
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "removed-data"), work) as desktop:
            editor = Editor.installed(desktop, os.path.join(work, "program"), "editor")
            data = os.path.join(editor.app_folder, "data")
            editor.start()
            editor.begin_editing()
            editor.import_s57_folders([NOAA])
            editor.show_chart_of_row(1)
            editor.wait_chart()
            editor.locate(*ANNAPOLIS)
            editor.add_route("Damage probe", ROUTE)
            routes = editor.overlay_rows("route.lst")
            self.assertEqual(len(routes), 1, routes)
            editor.synchronise()

            # Nothing is left unsynchronised: 结束编辑 still asks, and yes ends the edit.
            self.end_editing(editor)
            good = {name: read(os.path.join(data, name)) for name in ("route.lst", "US4MD81M.oec", "cells.cat")}
            self.assertEqual(editor.close(), 0)

            # The data folder removed while the program is closed: the next start fetches the
            # catalogue, a double tap on the chart's row the cell, and the chart is drawn.
            shutil.rmtree(data)
            editor.start()
            wait_for(lambda: "cells.cat" in editor.data_files("*.cat"), START_TIMEOUT, "the catalogue fetched again")
            editor.show_chart_of_row(1)
            wait_for(lambda: "US4MD81M.oec" in editor.data_files(), START_TIMEOUT, "the cell fetched again")
            editor.locate(*ANNAPOLIS)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            seen = editor.wait_chart(CHART_AREA)
            editor.shot("fetched-again")
            self.assertGreater(seen.colours(CHART_AREA), 20, "the cell is drawn")
            wait_for(lambda: os.path.exists(os.path.join(data, "route.lst")), START_TIMEOUT, "the route store")
            self.assertEqual(editor.close(), 0)

            # One byte of the route's first way point changed in the route store (SQLite still
            # finds it whole) and one of the chart's box in the catalogue (it still reads), and
            # the cell's last 4 KiB zeroed, while the program was closed: the start reads the
            # catalogue and the store, the view opens the cell; each is no longer the workspace's
            # copy, and is set aside, said and fetched again; the harbour is drawn from the
            # workspace's copy.
            route_store, cell = os.path.join(data, "route.lst"), os.path.join(data, "US4MD81M.oec")
            catalogue = os.path.join(data, "cells.cat")
            flip(route_store, good["route.lst"].index(struct.pack("<2i", *routes[0][1][0])) + 3)
            self.assertTrue(intact_store(route_store), "SQLite finds the store whole")
            flip(catalogue, 12 + 4 + 4 + 6)  # the first entry's minimum x
            with open(cell, "r+b") as f:
                f.seek(-4096, os.SEEK_END)
                f.write(bytes(4096))
            damaged = {name: read(os.path.join(data, name)) for name in good}
            editor.start()
            self.answer_messages(editor, 3, "damaged")
            for name in good:
                self.assertEqual(read(os.path.join(data, name + ".damaged")), damaged[name], name)
                wait_for(lambda: os.path.exists(os.path.join(data, name)) and read(os.path.join(data, name)) == good[name],
                         START_TIMEOUT, "the workspace's %s" % name)
            self.assertTrue(intact_store(route_store))
            self.assertEqual(editor.overlay_rows("route.lst"), routes)
            desktop.x(["xdotool", "mousemove", "--sync", *map(str, CHART_MIDDLE)])
            seen = editor.wait_chart(CHART_AREA)
            editor.shot("damaged-files-fetched-again")
            self.assertGreater(seen.colours(CHART_AREA), 20, "the cell is drawn")

            # The next synchronisation sends none of the damaged bytes: a route added to the
            # fetched store goes to the workspace beside the first, whose way points are where
            # they were, and the catalogue and the cell stay the workspace's.
            editor.begin_editing()
            editor.add_route("After the damage", THIRD_ROUTE)
            editor.synchronise()
            self.end_editing(editor)
            synchronised = editor.overlay_rows("route.lst")
            self.assertEqual(synchronised[:1], routes)
            self.assertEqual(len(synchronised), 2, synchronised)
            routes, good["route.lst"] = synchronised, read(route_store)
            storage = StandinStorage(os.path.join(work, "standin-data"))
            for name in good:
                self.assertEqual(storage.file(name), good[name], name)
                self.assertEqual(read(os.path.join(data, name)), good[name], name)

            # The data folder removed while the program runs: made again, said, filled again.
            shutil.rmtree(data)
            editor.answer(timeout=START_TIMEOUT, shot="data-folder-removed-while-running")
            self.assertTrue(os.path.isdir(data))
            wait_for(lambda: os.path.exists(cell) and read(cell) == good["US4MD81M.oec"], START_TIMEOUT, "the cell again")
            wait_for(lambda: os.path.exists(route_store) and read(route_store) == good["route.lst"], START_TIMEOUT,
                     "the route store again")
            seen = editor.wait_chart(CHART_AREA)
            editor.shot("data-folder-made-again")
            self.assertGreater(seen.colours(CHART_AREA), 20, "the cell is drawn")
            self.assertEqual(editor.close(), 0)

            # Another editor synchronises a catalogue whose first entry says it is 0x7fffffff bytes
            # long, while this copy, closed, has lost the cell and the catalogue from its data
            # folder. Fetching the catalogue again would only bring the same bytes back: the first
            # start says once that the workspace's catalogue is damaged, keeps it aside and
            # rebuilds the catalogue from the charts here, none, as this copy's change, then fetches
            # the workspace's chart into it; the next starts load that as it stands, saying,
            # fetching and setting aside nothing; 开始编辑 and 同步 then put it in the workspace's
            # place without asking about charts.
            broken = bytearray(good["cells.cat"])
            broken[12:16] = struct.pack("<i", 0x7FFFFFFF)
            storage.commit_as_another_editor("cells.cat", bytes(broken))
            aside = self.kept_catalogues(data)
            os.remove(catalogue)
            os.remove(cell)
            editor.start()
            said = editor.answer(timeout=START_TIMEOUT, shot="damaged-workspace-catalogue", text="cells.cat")
            kept = sorted(set(self.kept_catalogues(data)) - set(aside))
            self.assertEqual(len(kept), 1, self.kept_catalogues(data))
            self.assertEqual(said, "工作空间中的海图索引文件 cells.cat 已损坏，无法读取，已另存为%s，并按数据文件夹中的海图重建了"
                                   "索引（保留0项，补充0项），下次同步时将以它替换工作空间中的索引。" % kept[0])
            self.assertEqual(read(os.path.join(data, kept[0])), bytes(broken))
            wait_for(lambda: catalogue_names(read(catalogue)) == ["US4MD81M"], START_TIMEOUT,
                     "the workspace's chart in the rebuilt catalogue")
            self.assertEqual(read(cell), good["US4MD81M.oec"])
            self.assertEqual(storage.file("cells.cat"), bytes(broken))
            self.assertEqual(editor.close(), 0)
            for start in range(2):
                downloads = desktop.storage_requests("/storage/2")
                editor.start()
                self.assert_left_alone(editor, data, "the catalogue rebuilt here, start %d" % (start + 2))
                self.assertEqual(desktop.storage_requests("/storage/2"), downloads, "a start fetched")
                self.assertEqual(self.kept_catalogues(data), sorted(aside + kept))
                if start == 0:
                    self.assertEqual(editor.close(), 0)
            editor.begin_editing()
            editor.synchronise()
            self.end_editing(editor)
            self.assertEqual(editor.close(), 0)
            self.assertEqual(self.kept_catalogues(data), sorted(aside + kept))
            self.assertEqual(catalogue_names(storage.file("cells.cat")), ["US4MD81M"])
            for name in storage.names():
                self.assertEqual(read(os.path.join(data, name)), storage.file(name), name)

            # The cell in view without read permission, and the program started by a user who may
            # not override it: said once, with the reason; the file is left as it is, and neither
            # set aside nor fetched again.
            os.chmod(cell, 0)
            editor.start(wrapper=ORDINARY_USER)
            said = editor.answer(timeout=START_TIMEOUT, shot="unreadable-cell", text="US4MD81M.oec")
            self.assertEqual(said, "数据文件 US4MD81M.oec 无法读取（没有读取它的权限），将不会显示；排除问题后请重新启动程序。")
            self.assert_left_alone(editor, data, "a cell the user may not read")
            self.assertEqual(stat.S_IMODE(os.stat(cell).st_mode), 0)
            self.assertEqual(editor.close(), 0)
            os.chmod(cell, 0o644)
            self.assertEqual(read(cell), storage.file("US4MD81M.oec"))

            # Another editor synchronises the cell with its layer descriptors damaged: the start
            # fetches it (it is the workspace's copy), and says once that the chart must be
            # imported again, without setting it aside and fetching it again and again.
            broken = bytearray(good["US4MD81M.oec"])
            broken[CELL_DESCRIPTORS] ^= 0x40
            storage.commit_as_another_editor("US4MD81M.oec", bytes(broken))
            editor.start()
            said = editor.answer(timeout=START_TIMEOUT, shot="damaged-workspace-cell", text="US4MD81M.oec")
            self.assertEqual(said, "工作空间中的海图文件 US4MD81M.oec 已损坏，无法读取，需要重新导入该海图。")
            self.assert_left_alone(editor, data, "the workspace's damaged cell")
            self.assertEqual(read(cell), bytes(broken))
            for name in good:
                self.assertEqual(read(os.path.join(data, name)), storage.file(name), name)
            self.assertEqual(editor.close(), 0)
            storage.commit_as_another_editor("US4MD81M.oec", good["US4MD81M.oec"])

            # The settings file cut while work is not synchronised yet: a route added to the
            # workspace's route store, a correction in a store of its own and the Chart 1 cells
            # imported. The cut falls inside the file list's row, which then reads as a value that
            # fails its checksum (and, where the rows lie so, takes the workspace's name along).
            # Two starts by the run command, which names the workspace at each: the first sets the
            # settings aside and says what must be done again, the file list among it; the second,
            # without a file list, keeps the local route store and catalogue beside the
            # workspace's and names the corrections and charts that the workspace does not hold.
            # 开始编辑 and 同步 take them up, the charts through the question about charts not shown.
            editor.start()
            editor.begin_editing()
            editor.add_route("Not synchronised", SECOND_ROUTE)
            local_routes = editor.overlay_rows("route.lst")
            self.assertEqual(len(local_routes), len(routes) + 1, local_routes)
            editor.add_correction_line(CORRECTION_STYLE_ROW, CORRECTION_LINE)
            corrections = editor.overlay_rows("correct.lst")
            self.assertEqual(len(corrections), 1, corrections)
            editor.open_module("charts")
            editor.import_s57_folders([CHART1])
            imported = [name for name in editor.data_files() if name != "US4MD81M.oec"]
            self.assertEqual(len(imported), 14, imported)
            self.assertEqual(editor.close(), 0)
            settings = desktop.settings_path(editor.folder)
            self.cut_inside_file_list(settings)
            self.assertFalse(desktop.seed_workspace(editor.folder), "damaged settings take no name")
            editor.start()
            said = editor.answer(shot="damaged-settings", text="^设置文件.tavrik.cfg已损坏")
            self.assertTrue(os.path.exists(settings + ".damaged"))
            self.assertIn("文件列表未能读出", said)
            self.assertIn("工作空间的名称未能读出", said)
            self.assertNotIn("已保留", said)
            self.assertEqual(editor.close(), 0)
            self.assertTrue(desktop.seed_workspace(editor.folder))
            editor.start()
            self.assertEqual(desktop.title(editor.window), "Vostrafel - demo")
            said = editor.answer(timeout=START_TIMEOUT, shot="unrecorded-files", text="文件列表中没有以下本地文件的记录")
            kept = {name: [n for n in os.listdir(data) if n.startswith(name + ".本地修改-")] for name in ("route.lst", "cells.cat")}
            for name, copies in kept.items():
                self.assertEqual(len(copies), 1, os.listdir(data))
                self.assertIn(copies[0], said)
            self.assertEqual(self.routes_of(os.path.join(data, kept["route.lst"][0])), local_routes)
            self.assertIn("工作空间中也没有它们", said)
            for name in ["correct.lst"] + sorted(imported)[:10]:
                self.assertIn("\n" + name, said)
            wait_for(lambda: os.path.exists(route_store) and read(route_store) == good["route.lst"], START_TIMEOUT,
                     "the workspace's route store")
            editor.begin_editing()
            editor.start_synchronising()
            asked = editor.answer(timeout=START_TIMEOUT, shot="unlisted-charts", text=UNLISTED_CHARTS_QUESTION)
            self.assertIn("[14]", asked)
            editor.answer(timeout=START_TIMEOUT, shot="synchronised-unrecorded", text=SYNC_DONE)
            self.assertEqual(editor.overlay_rows("correct.lst"), corrections)
            self.assertEqual(editor.close(), 0)

            # The workspace holds the corrections and the charts; the data folder's workspace files
            # are its copies byte for byte.
            workspace = StandinWorkspace(os.path.join(work, "standin-data"))
            held = workspace.names()
            for name in ["correct.lst", "route.lst", "cells.cat", "US4MD81M.oec"] + imported:
                self.assertIn(name, held)
                self.assertEqual(read(os.path.join(data, name)), workspace.file(name), name)
            self.assertEqual(catalogue_names(workspace.file("cells.cat")),
                             sorted(name[:-4] for name in ["US4MD81M.oec"] + imported))
            self.assertEqual(workspace.file("route.lst"), good["route.lst"])

            # An application folder the user cannot write: said, and nothing starts elsewhere (in
            # the user's data folder, where an installed program keeps it).
            user_data = os.path.join(work, "user-data")
            set_writable(editor.app_folder, False)
            saved_data_home = os.environ.get("XDG_DATA_HOME")
            os.environ["XDG_DATA_HOME"] = user_data
            try:
                editor.process = desktop.launch(editor.executable, wrapper=ORDINARY_USER)
                editor.window = None
                editor.answer(shot="read-only-application-folder")
                self.assertEqual(editor.process.wait(STEP_TIMEOUT), 0)
            finally:
                set_writable(editor.app_folder, True)
                if saved_data_home is None:
                    del os.environ["XDG_DATA_HOME"]
                else:
                    os.environ["XDG_DATA_HOME"] = saved_data_home
            self.assertEqual(desktop.windows("^Vostrafel - "), [])
            self.assertFalse(os.path.exists(os.path.join(user_data, "Tavrik.Editor")))

    def end_editing(self, editor):
        """结束编辑 with nothing left unsynchronised: it still asks, and yes ends the edit."""
        desktop = editor.desktop
        editing = desktop.grab().crop(EDIT_BUTTON_BOX)
        desktop.click(*BEGIN_EDIT)
        editor.answer(shot="end-edit-question", text="^将要丢弃所有的修改，确定要结束编辑吗？$")
        wait_for(lambda: desktop.grab().crop(EDIT_BUTTON_BOX).rgb != editing.rgb, STEP_TIMEOUT,
                 "the button to read 开始编辑")
        self.assertEqual(editor.open_messages(), [], "a message after the question")
        editor.shot("edit-ended")

    def assert_left_alone(self, editor, data, what):
        """Watches the running program for a while after it has said what it found: it says
        nothing more, downloads nothing and sets nothing aside."""
        downloads = editor.desktop.storage_requests("/storage/2")
        aside = sorted(glob.glob(os.path.join(data, "*.damaged*")))
        time.sleep(WATCH_SECONDS)
        self.assertEqual(editor.open_messages(), [], what)
        self.assertEqual(editor.desktop.storage_requests("/storage/2"), downloads, what)
        self.assertEqual(sorted(glob.glob(os.path.join(data, "*.damaged*"))), aside, what)

    @staticmethod
    def kept_catalogues(data):
        """The catalogues kept aside as damaged in the data folder, by name."""
        return sorted(os.path.basename(path) for path in glob.glob(os.path.join(data, "cells.cat.damaged*")))

    @staticmethod
    def cut_inside_file_list(settings):
        """Cuts the settings file in the middle of the file list's row, as a copy cut off or a
        full disk may leave it."""
        with sqlite3.connect("file:%s?mode=ro" % settings, uri=True) as db:
            record = db.execute("SELECT val FROM config WHERE key = 'TAVRIK.FLST'").fetchone()[0]
        db.close()
        data = read(settings)
        at = data.find(record)
        assert at > 0 and data.count(record) == 1, (at, len(record))
        cut = at + len(record) // 2
        # The name, the fresh settings' first row, lies at the end of the table's page, past the
        # cut: it goes with it, as a cut settings file was found in use.
        assert data.find(b"TAVRIK.WSNMdemo") > cut, (data.find(b"TAVRIK.WSNMdemo"), cut)
        os.truncate(settings, cut)

    @staticmethod
    def routes_of(path):
        """The rows of a route store as Editor.overlay_rows gives them."""
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
            rows = db.execute("SELECT Name, GEOM, Json FROM `Default` ORDER BY OrderNumber").fetchall()
        db.close()
        return [(name, [tuple(p) for p in struct.iter_unpack("<2i", geometry or b"")], extra)
                for name, geometry, extra in rows]

    @staticmethod
    def answer_messages(editor, count, step):
        """Answers `count` messages of the program as they come, in whatever order."""
        answered = 0

        def all_answered():
            nonlocal answered
            if editor.open_messages():
                answered += 1
                editor.answer(shot="%s-%d" % (step, answered))
            return answered == count
        wait_for(all_answered, START_TIMEOUT, "%d messages of %s files" % (count, step))
