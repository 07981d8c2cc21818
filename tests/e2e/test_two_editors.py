"""Two copies of the program on one machine, each with its own application folder and instance
lock, against one stand-in: the first synchronises route A; the second begins editing (the same
user takes the lock without a word; another user forces it), adds route B and synchronises; the
first, still editing on the lock it lost, adds route C, is refused, ends editing (its change is
kept), begins editing again (taking the lock back) and synchronises. The workspace on the
stand-in keeps routes A and B; the first editor's A and C are kept beside its fetched copy, it
was told, and its window draws B."""

import glob
import json
import os
import sqlite3
import unittest

from desktop import START_TIMEOUT, Desktop, wait_for
from editor import BEGIN_EDIT, PASSWORD, USER, Editor
from e2e_paths import PROGRAM, SHOTS, STANDIN, work_folder

# Way points of the three routes, in the chart window clear of the side panel and of the route
# editor (moved below the panel).
ROUTES = {
    "A": [(1250, 760), (1560, 640)],
    "B": [(1250, 560), (1560, 440)],
    "C": [(1250, 360), (1560, 240)],
}


def leg_drawn(screen, route):
    """Whether the route's leg is drawn: red dots of the route layer around its middle."""
    (x0, y0), (x1, y1) = route
    x, y = (x0 + x1) // 2, (y0 + y1) // 2
    return screen.count((x - 10, y - 10, x + 11, y + 11), lambda p: p[0] > 170 and p[1] < 120 and p[2] < 120) > 3


def route_names(path):
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        names = [name for (name,) in db.execute("SELECT Name FROM `Default` ORDER BY OrderNumber")]
    db.close()
    return names


def stored_routes(standin_data):
    """The route names of the workspace's route.lst as the stand-in keeps it."""
    manifests = glob.glob(os.path.join(standin_data, "*", "manifest.json"))
    assert len(manifests) == 1, manifests
    with open(manifests[0]) as f:
        entry = next(e for e in json.load(f) if e["name"] == "route.lst")
    blob = os.path.join(os.path.dirname(manifests[0]), "blobs", "%016X-%d" % (entry["hash"], entry["size"]))
    return route_names(blob)


# A second user of the workspace. Both users have the default password, whose XXH64 (seed 0) the
# provisioning file gives in hexadecimal.
SECOND_USER = "second"
PASSWORD_HASH = "677512688BA5E02D"


def provisioning(path):
    """The demo workspace with its default user and the second one."""
    users = [{"name": name, "passwordHash": PASSWORD_HASH} for name in (USER, SECOND_USER)]
    with open(path, "w") as f:
        json.dump({"workspaces": [{"name": "demo", "quota": 1 << 30, "users": users}]}, f)
    return path


class TwoEditors(unittest.TestCase):
    def test_the_same_user_taking_the_lock_without_a_word(self):
        self.journey("two-editors-same-user", USER, PASSWORD, force=False)

    def test_another_user_forcing_the_lock(self):
        self.journey("two-editors-forced", SECOND_USER, PASSWORD, force=True)

    def journey(self, name, second_user, second_password, force):
        """The lock goes from the first copy to the second (`force`: the second asks to take it
        and the first asks to take it back), and the workspace keeps what the second committed."""
        work = work_folder(name)
        options = ("--provision", provisioning(os.path.join(work, "provision.json")))
        with Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, name), work, standin_options=options) as desktop:
            first = Editor.installed(desktop, os.path.join(work, "first"), "first")
            second = Editor.installed(desktop, os.path.join(work, "second"), "second")
            for editor in (first, second):
                editor.instance_lock = os.path.join(editor.folder, "instance.lock")
            first_routes = os.path.join(first.app_folder, "data", "route.lst")
            second_routes = os.path.join(second.app_folder, "data", "route.lst")
            standin_data = os.path.join(work, "standin-data")

            first.start()
            first.begin_editing()
            first.add_route("A", ROUTES["A"])
            first.synchronise()
            self.assertEqual(stored_routes(standin_data), ["A"])

            # The second copy opens over the first and takes the lock.
            second.start()
            second.begin_editing(second_user, second_password, force)
            wait_for(lambda: os.path.exists(second_routes) and route_names(second_routes) == ["A"], START_TIMEOUT,
                     "the second editor to fetch route A")
            second.add_route("B", ROUTES["B"])
            second.synchronise()
            self.assertEqual(stored_routes(standin_data), ["A", "B"])
            self.assertEqual(second.close(), 0)

            # The first goes on: refused, it ends editing (its change is kept) and begins again.
            first.add_route("C", ROUTES["C"])
            self.assertEqual(route_names(first_routes), ["A", "C"])
            first.synchronise(outcome="^空间已被别人锁定，请结束当前编辑再重新开始！$")
            self.assertEqual(stored_routes(standin_data), ["A", "B"])
            desktop.click(*BEGIN_EDIT)  # 结束编辑
            first.answer(shot="end-edit-question", text="确定要结束编辑吗？$")
            self.assertEqual(route_names(first_routes), ["A", "C"])
            first.begin_editing(force=force)
            first.answer(timeout=START_TIMEOUT, shot="set-aside-message", text="^以下文件已被别人修改并同步")
            first.synchronise()

            self.assertEqual(stored_routes(standin_data), ["A", "B"])
            kept = glob.glob(first_routes + ".本地修改-*")
            self.assertEqual(len(kept), 1, kept)
            self.assertEqual(route_names(kept[0]), ["A", "C"])
            wait_for(lambda: os.path.exists(first_routes) and route_names(first_routes) == ["A", "B"], START_TIMEOUT,
                     "the first editor to fetch the second's routes")
            # The window shows what it now holds: the second editor's route B, not C.
            wait_for(lambda: leg_drawn(desktop.grab(), ROUTES["B"]) and not leg_drawn(desktop.grab(), ROUTES["C"]),
                     START_TIMEOUT, "route B drawn in place of C")
            first.wait_drawn()
            first.shot("routes-after")
            self.assertEqual(first.close(), 0)
