"""The self-update of the built program on a real X display: the stand-in's update host offers a
newer version; "更新" downloads it, "下载完毕" asks to restart, the program quits, the update
script replaces the executable and starts it, and the new process finishes the hand-off while
the old one is gone. A truncated download, an unwritable update folder and a staged file that
has gone missing each leave the old program, which starts as before."""

import hashlib
import json
import os
import unittest
import urllib.request

from desktop import START_TIMEOUT, STEP_TIMEOUT, Desktop, StepFailed, wait_for
from editor import CONFIRM_FORM_OK, VERSION_FORM_UPDATE, Editor
from e2e_paths import PROGRAM, SHOTS, STANDIN, work_folder

OFFERED_VERSION = "99.0.0.0"
# The newer build is the program itself, some 250 MB in a sanitizer build: its download, hash and
# staging take minutes on a loaded machine.
DOWNLOAD_TIMEOUT = 360
PUBLISHED = "Vostrafel-99"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SelfUpdate(unittest.TestCase):
    def setUp(self):
        name = self._testMethodName.replace("test_", "")
        self.work = work_folder("update-" + name)
        # The stand-in waits on a slow client for as long as the newer build takes to send.
        self.desktop = Desktop(PROGRAM, STANDIN, os.path.join(SHOTS, "update", name), self.work,
                               standin_options=("--request-wait-ms", str(DOWNLOAD_TIMEOUT * 1000)))
        # The update host's files: the manifest and the newer build (the program with bytes of its
        # own appended, so that it runs and can be told from the old one).
        download = os.path.join(self.work, "standin-data", "download")
        os.makedirs(download)
        self.new_build = read(PROGRAM) + b"\n# the newer build\n"
        with open(os.path.join(download, PUBLISHED), "wb") as f:
            f.write(self.new_build)
        manifest = {"version": OFFERED_VERSION, "note": "海图显示更快，修正了同步中的几处问题。", "host": "127.0.0.1",
                    "path": "/download/" + PUBLISHED, "sha256": hashlib.sha256(self.new_build).hexdigest()}
        with open(os.path.join(download, "updeditor64.json"), "w", encoding="utf-8") as f:
            json.dump(manifest, f, ensure_ascii=False)
        self.desktop.__enter__()
        self.addCleanup(self.desktop.close)
        self.editor = Editor.installed(self.desktop, os.path.join(self.work, "program"), "update")
        self.old_build = read(self.editor.executable)

    def arm_fault(self, path, fault):
        request = urllib.request.Request("http://127.0.0.1:%d/test/arm-fault?path=%s&fault=%s" % (self.desktop.port, path, fault),
                                         data=b"!", method="POST")
        with urllib.request.urlopen(request, timeout=10) as reply:
            self.assertEqual(reply.status, 200)

    @property
    def staged(self):
        return os.path.join(self.editor.app_folder, "update", "Vostrafel")

    def hand_off_state(self):
        """What the update script left behind, for a failed hand-off: the files beside the
        executable and in the update folder, and the room left on their disk."""
        listing = []
        for folder in (self.editor.folder, os.path.dirname(self.staged)):
            for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else ():
                listing.append("%s (%d bytes)" % (os.path.join(os.path.basename(folder), name),
                                                  os.path.getsize(os.path.join(folder, name))))
        disk = os.statvfs(self.editor.folder)
        return "left: %s; %d MB free" % (", ".join(listing) or "nothing", disk.f_bavail * disk.f_frsize // 2**20)

    def offer(self, step):
        """Starts the program and waits for the version form of the check at start."""
        self.editor.start()
        form = self.editor.wait_form(step)
        return form

    def test_update_replaces_the_program_and_starts_the_new_one(self):
        self.offer("offer")
        old = self.editor.process
        self.editor.click_form_button(VERSION_FORM_UPDATE, taken=lambda: os.path.exists(self.staged))
        self.editor.wait_form("downloaded", DOWNLOAD_TIMEOUT)
        self.assertEqual(read(self.staged), self.new_build)
        self.editor.click_form_button(CONFIRM_FORM_OK, taken=lambda: old.poll() is not None)
        # The program quits; the script starts the new build from the same place.
        self.assertEqual(old.wait(STEP_TIMEOUT), 0)
        try:
            wait_for(lambda: read(self.editor.executable) == self.new_build, START_TIMEOUT, "the new build in place")
        except StepFailed as failure:
            raise StepFailed("%s; %s" % (failure, self.hand_off_state())) from None
        pids = wait_for(lambda: self.desktop.processes_under(self.editor.folder), START_TIMEOUT, "the new program")
        self.assertNotIn(old.pid, pids)
        window = wait_for(lambda: self.desktop.windows("^Vostrafel - "), START_TIMEOUT, "the new program's window")
        self.desktop.shot("update-new-program")
        # The hand-off is finished: the staged file and the scripts are gone.
        wait_for(lambda: not os.path.exists(self.staged), STEP_TIMEOUT, "the staged file removed")
        for script in ("udpvostrafel.sh", "updatevostrafel.sh"):
            wait_for(lambda: not os.path.exists(os.path.join(self.editor.folder, script)), STEP_TIMEOUT, script + " removed")
        self.assertEqual(len(pids), 1)
        self.assertTrue(window)

    def test_a_truncated_download_leaves_the_old_program(self):
        path = "/download/" + PUBLISHED
        self.arm_fault(path, "truncate")
        self.offer("offer-truncated")
        self.editor.click_form_button(VERSION_FORM_UPDATE)
        # The stand-in has sent the truncated download once its armed fault is taken.
        wait_for(lambda: self.desktop.standin_get("/test/arm-fault?path=" + path) == b"0", DOWNLOAD_TIMEOUT,
                 "the truncated download sent")
        self.editor.wait_drawn()
        self.editor.shot("truncated-no-restart")
        self.assert_old_program_starts()
        # Nothing was staged: checked once the program that downloaded has ended.
        self.assertFalse(os.path.exists(self.staged))

    def test_an_unwritable_update_folder_leaves_the_old_program(self):
        # A file where the update folder would be made.
        os.makedirs(self.editor.app_folder, exist_ok=True)
        with open(os.path.join(self.editor.app_folder, "update"), "w") as f:
            f.write("in the way")
        self.offer("offer-unwritable")
        self.editor.click_form_button(VERSION_FORM_UPDATE)
        self.editor.answer(shot="unwritable-message", text="^无法写入更新文件，更新没有完成！$")
        self.assert_old_program_starts()

    def test_a_missing_staged_file_leaves_the_old_program(self):
        self.offer("offer-missing")
        self.editor.click_form_button(VERSION_FORM_UPDATE, taken=lambda: os.path.exists(self.staged))
        self.editor.wait_form("downloaded-then-removed", DOWNLOAD_TIMEOUT)
        os.remove(self.staged)
        old = self.editor.process
        self.editor.click_form_button(CONFIRM_FORM_OK, taken=lambda: old.poll() is not None)
        self.assertEqual(old.wait(STEP_TIMEOUT), 0)
        # The script finds nothing to install and starts the old program again.
        wait_for(lambda: [p for p in self.desktop.processes_under(self.editor.folder) if p != old.pid], START_TIMEOUT,
                 "the old program started again")
        wait_for(lambda: self.desktop.windows("^Vostrafel - "), START_TIMEOUT, "its window")
        self.desktop.shot("missing-old-program-again")
        self.assertEqual(read(self.editor.executable), self.old_build)

    def assert_old_program_starts(self):
        self.assertEqual(self.editor.close(), 0)
        self.assertEqual(read(self.editor.executable), self.old_build)
        self.editor.start()
        self.editor.shot("old-program-again")
        self.assertEqual(self.editor.close(), 0)


if __name__ == "__main__":
    unittest.main()
