"""The chart editor as a user meets it: one running program in its own application folder, with
the places of the window's controls on a 1920x1080 screen once the window fills it.

The controls of the main window are drawn by the program's own toolkit, in millimetres of this
screen; their places below were read from the window at this size. The program's dialogs are
windows of their own and are found by title.
"""

import glob
import os
import re
import signal
import sqlite3
import subprocess
import struct
import time

from desktop import START_TIMEOUT, STEP_TIMEOUT, StepFailed, send_close_request, wait_for

# The command bar (top right) and the chart module's tools (top left).
BEGIN_EDIT = (1692, 42)
SYNCHRONISE = (1785, 42)
SETTINGS = (1857, 42)
IMPORT_TOOL = (134, 86)
IDENTIFY_TOOL = (349, 86)
# The chart list: the middle of the name of row n (from 1).
LIST_ROW_X, LIST_ROW_FIRST_Y, LIST_ROW_PITCH = 99, 204, 40
# The chart window's middle, right of the side panel.
CHART_MIDDLE = (1150, 560)

# Inside the import choice (数据导入) and the S-57 import dialog (导入海图), from their corners.
IMPORT_ENC_BUTTON = (53, 80)
IMPORT_FOLDER_FIELD = (182, 71)
IMPORT_CONVERT_BUTTON = (314, 223)
IMPORT_CLOSE_BUTTON = (400, 223)

# Inside the shapefile import (导入Shape): 浏览, right of the path field, from the dialog's upper
# right corner.
SHAPE_BROWSE_FROM_CORNER = (50, 21)
# Qt's file choosers, titled in Chinese where Qt's translations are installed.
OPEN_CHOOSER_TITLE = "^(打开|Open)$"
SAVE_CHOOSER_TITLE = "^(另存为|Save As)$"

# The program's own forms over the chart (drawn by its toolkit, centred in the window): the
# version form ("发现新版本", 更新 / 关闭) and the confirmation ("下载完毕", 确定 / 取消).
VERSION_FORM_UPDATE = (876, 578)
CONFIRM_FORM_OK = (988, 541)
# Their title bars are dark purple, in this column between these rows.
FORM_TITLE_COLUMN, FORM_TITLE_ROWS = 900, (380, 430)
# The toolkit tells a tap from a double tap once this much time has passed.
DOUBLE_TAP_WAIT = 0.7

# The scale and position read-out (bottom right): a double tap opens the locate dialog
# (坐标定位与比例尺), whose fields and buttons are given from its corner.
READOUT = (1820, 1017)
LOCATE_LONGITUDE, LOCATE_LATITUDE, LOCATE_SCALE = (138, 21), (138, 49), (138, 77)
LOCATE_BUTTON, LOCATE_SET_SCALE_BUTTON, LOCATE_CLOSE_BUTTON = (248, 35), (248, 78), (248, 107)
# The identify result (物标信息) and the settings dialog (设置), from their corners.
IDENTIFY_CLOSE_BUTTON = (394, 437)
SETTINGS_COLOUR_SCHEME = (190, 200)
SETTINGS_OK_BUTTON = (155, 347)

USER, PASSWORD = "editor", "tavrik"
# Messages and questions of the program are small windows titled with the program's name.
MESSAGE_TITLE = "^Vostrafel$"
# Where a message's text is clicked (from the message's upper right corner) before it is
# selected and read: the text's label spans the width above the buttons.
MESSAGE_TEXT_FROM_CORNER = (20, 16)

# What 同步 says: its question, what it says while the workspace's list is not current yet, its
# question about charts of the data folder that the catalogue does not list, and its outcome.
SYNC_QUESTION = "上传本地文件到服务器可能占用很长时间，确实要同步吗？"
LIST_NOT_CURRENT = "当前未获取最新文件列表，请稍等！"
UNLISTED_CHARTS_QUESTION = r"^以下 \[\d+\] 个文件没有显示，要添加到海图中去吗？"
SYNC_DONE = "^同步成功！$"


class Editor:
    def __init__(self, desktop, folder, name):
        self.desktop, self.folder, self.name = desktop, folder, name
        self.executable = os.path.join(folder, "vostrafel")
        self.process = None
        self.window = None
        # A single-instance lock of this copy's own, for two copies running at once.
        self.instance_lock = None

    @classmethod
    def installed(cls, desktop, folder, name):
        """A copy of the program in `folder`, with the workspace its first start opens named."""
        editor = cls(desktop, folder, name)
        desktop.install(folder)
        desktop.seed_workspace(folder)
        return editor

    @property
    def app_folder(self):
        return os.path.join(self.folder, "Tavrik.Editor")

    def data_files(self, pattern="*.oec"):
        return sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.app_folder, "data", pattern)))

    def setting(self, key):
        path = self.desktop.settings_path(self.folder)
        with sqlite3.connect(path) as db:
            row = db.execute("SELECT val FROM config WHERE key=?", (key,)).fetchone()
        db.close()
        return row[0] if row else None

    def window_owner(self):
        """The process whose windows are this copy's when another copy runs beside it (a copy
        with a lock of its own), else None: any window of the display."""
        return self.process.pid if self.instance_lock else None

    def shot(self, step):
        return self.desktop.shot("%s-%s" % (self.name, step))

    # -- start and end -----------------------------------------------------------------------

    def start(self, wrapper=()):
        """Starts the program (through `wrapper`, a command line that runs it, when given) and
        waits for its main window, then lets it fill the screen (there is no window manager to
        maximise it)."""
        self.process = self.desktop.launch(self.executable, instance_lock=self.instance_lock, wrapper=wrapper)
        self.window = self.desktop.window_of(self.process, "^Vostrafel - ", START_TIMEOUT)
        self.first_size = self.desktop.geometry(self.window)[2:]
        width, height = self.desktop.screen_size
        self.desktop.x(["xdotool", "windowmove", str(self.window), "0", "0"])
        self.desktop.x(["xdotool", "windowsize", str(self.window), str(width), str(height)])
        wait_for(lambda: self.desktop.geometry(self.window)[2:] == (width, height), STEP_TIMEOUT, "the window to fill the screen")
        self.wait_painted()
        self.wait_drawn()
        return self

    def wait_painted(self):
        """Waits until the window has painted anything over the black of an unpainted X window:
        on a loaded machine the sanitizer build's first paint can take longer than the settling
        time, and two black screens would pass for a settled picture. A window that stays one
        colour is left to the journey's own checks."""
        width, height = self.desktop.screen_size
        try:
            wait_for(lambda: self.desktop.grab().colours((0, 0, width, height), step=16) > 1, START_TIMEOUT,
                     "the first paint")
        except StepFailed:
            pass

    def wait_drawn(self, settle=1.5):
        """Waits until two screen dumps `settle` s apart are alike: the frame is drawn."""
        def still():
            before = self.desktop.grab().rgb
            time.sleep(settle)
            return self.desktop.grab().rgb == before
        wait_for(still, STEP_TIMEOUT, "the window to settle")

    def wait_chart(self, box=(700, 200, 1300, 900), colours=20, timeout=START_TIMEOUT, settle=1.5):
        """Waits until the chart window shows a chart (many colours in the box) and the picture
        stays the same for `settle` s. A chart seen once is not enough: a cell or a store that
        arrives later (a synchronisation still fetching) starts the picture again. Returns the
        settled screen."""
        def drawn():
            before = self.desktop.grab()
            if before.colours(box) <= colours:
                return None
            time.sleep(settle)
            after = self.desktop.grab()
            return after if after.rgb == before.rgb else None
        return wait_for(drawn, timeout, "a chart drawn in %r" % (box,))

    def close(self):
        """The close box; returns the exit status. The window first gets back the size it opened
        with: a resize keeps the chart's top left corner, so the view is then stored as it would
        be on a desktop that keeps the window's size."""
        width, height = self.first_size
        self.desktop.x(["xdotool", "windowsize", str(self.window), str(width), str(height)])
        wait_for(lambda: self.desktop.geometry(self.window)[2:] == (width, height), STEP_TIMEOUT, "the window's first size")
        self.wait_drawn(settle=0.5)
        # An open message would keep the close box from reaching the window: a journey that
        # leaves one has missed what the program said.
        if self.open_messages():
            raise StepFailed("a message is open at the close: %r" % self.message_text(self.dialog(MESSAGE_TITLE)))
        send_close_request(self.desktop.display, self.window)
        try:
            return self.process.wait(STEP_TIMEOUT)
        except Exception:
            what = self.describe_stuck()
            self.desktop.end(self.process)
            raise StepFailed("the program did not end after the close request\n" + what)

    def describe_stuck(self):
        """What a program that does not end is doing: a screenshot, its shown windows and the
        stacks of all its threads (when gdb is there), also kept beside the screenshots."""
        self.shot("stuck")
        lines = ["windows shown: %r" % [(w, self.desktop.x(["xdotool", "getwindowname", str(w)], check=False).strip())
                                        for w in self.desktop.windows(".")]]
        try:
            done = subprocess.run(["gdb", "-batch", "-nx", "-p", str(self.process.pid), "-ex", "thread apply all bt 30"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            lines.append(done.stdout.decode(errors="replace"))
        except (OSError, subprocess.TimeoutExpired) as error:
            lines.append("no stacks: %s" % error)
        text = "\n".join(lines)
        with open(os.path.join(self.desktop.shots, "%s-stuck.txt" % self.name), "w") as f:
            f.write(text)
        return lines[0] + "\n" + own_frames(text)

    def kill(self):
        return self.desktop.end(self.process, signal.SIGKILL)

    # -- dialogs -----------------------------------------------------------------------------

    def dialog(self, title, timeout=STEP_TIMEOUT):
        """A shown dialog of the program: (window, left, top, width, height)."""
        def found():
            if self.process.poll() is not None:
                raise StepFailed("the program ended (status %s)" % self.process.returncode)
            ids = [w for w in self.desktop.windows(title, self.window_owner()) if w != self.window]
            return ids[-1] if ids else None
        window = wait_for(found, timeout, "a dialog titled %r" % title)
        left, top, width, height = self.desktop.geometry(window)
        return window, left, top, width, height

    def open_messages(self):
        """The program's messages and questions shown now."""
        return [w for w in self.desktop.windows(MESSAGE_TITLE, self.window_owner()) if w != self.window]

    def gone(self, window, timeout=STEP_TIMEOUT):
        wait_for(lambda: window not in self.desktop.windows("."), timeout, "window %d to close" % window)

    def replace_text(self, window, text):
        """Types `text` over all of the focused field of a window, once it has the keyboard."""
        self.desktop.wait_keyboard(window)
        self.desktop.key("ctrl+a")
        self.desktop.type(text)

    def click_in(self, dialog, offset):
        _, left, top, _, _ = dialog
        self.desktop.click(left + offset[0], top + offset[1])

    def message_text(self, dialog):
        """The text of a shown message or question: its label takes the keyboard with a click,
        selects all of itself (Ctrl+A), and the X selection gives the text. A click that missed
        the label (a narrow message) is made again in the middle of its row."""
        window, left, top, width, _ = dialog
        row = top + MESSAGE_TEXT_FROM_CORNER[1]
        for x in (left + width - MESSAGE_TEXT_FROM_CORNER[0], left + width // 2):
            self.desktop.clear_selection()
            self.desktop.x(["xdotool", "mousemove", "--sync", str(x), str(row)])
            self.desktop.x(["xdotool", "click", "1"])
            self.desktop.wait_keyboard(window)
            self.desktop.key("ctrl+a")
            try:
                return wait_for(self.desktop.selection, 5, "the text of the message").replace("\r\n", "\n")
            except StepFailed:
                continue
        raise StepFailed("the text of the message could not be selected")

    def answer(self, key="Return", timeout=STEP_TIMEOUT, shot=None, text=None, others=None):
        """Answers the next message or question of the program with a key (Return: its default
        button), with the pointer over it so that it has the keyboard; returns its text. With
        `text` (a regular expression), the message must say so: the step fails on another one,
        or, when `others` is a list, answers it with Return, adds its text to the list and waits
        for the next."""
        deadline = time.monotonic() + timeout
        while True:
            dialog = self.dialog(MESSAGE_TITLE, max(deadline - time.monotonic(), 1))
            window, left, top, width, height = dialog
            self.desktop.x(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + 8)])
            self.desktop.wait_keyboard(window)
            if shot:
                self.shot(shot)
            said = self.message_text(dialog)
            expected = text is None or re.search(text, said)
            if not expected and others is None:
                raise StepFailed("the program said %r where %r was awaited" % (said, text))
            self.desktop.key(key if expected else "Return")
            self.gone(window)
            if expected:
                return said
            others.append(said)

    # -- the program's own forms --------------------------------------------------------------

    def form_title_row(self, screen):
        """The first row of a form's title bar in the probe column, or None."""
        for y in range(*FORM_TITLE_ROWS):
            r, g, b = screen.pixel(FORM_TITLE_COLUMN, y)
            if max(r, g, b) < 120 and b > g + 5 and r > g:
                return y
        return None

    def wait_form(self, step, timeout=START_TIMEOUT):
        """Waits for one of the program's forms over the chart; returns the row of its title."""
        row = wait_for(lambda: self.form_title_row(self.desktop.grab()), timeout, "a form over the chart (%s)" % step)
        self.wait_drawn(settle=0.5)
        self.shot(step)
        return row

    def click_form_button(self, at, attempts=3, taken=None):
        """Taps a button of a form; the form closes. A tap that the program took for the end of
        a gesture before it (the pointer had just entered the window) is repeated. `taken`, when
        given, tells that the tap was taken although another form may already stand where this
        one was (a quick download's next form, say)."""
        def closed():
            return self.form_title_row(self.desktop.grab()) is None or (taken is not None and taken())
        for _ in range(attempts):
            self.desktop.click(*at)
            time.sleep(DOUBLE_TAP_WAIT)
            try:
                wait_for(closed, 5, "the form to close")
                return
            except StepFailed:
                continue
        self.shot("form-stayed-open")
        raise StepFailed("the form stayed open after %d taps at %r" % (attempts, at))

    # -- what a user does ----------------------------------------------------------------------

    def begin_editing(self, user=USER, password=PASSWORD, force=False):
        """开始编辑 with the user's name and password; with `force`, the lock is held by another
        session and the question whether to take it is answered yes."""
        self.desktop.click(*BEGIN_EDIT)
        window, left, top, width, height = self.dialog(".")
        self.desktop.x(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + 5)])
        self.desktop.wait_keyboard(window)
        self.desktop.type(user)
        self.desktop.key("Tab")
        self.desktop.type(password)
        self.shot("begin-edit-dialog")
        self.desktop.key("Return")
        if force:
            self.answer(shot="force-lock-question", text="是否强制进入编辑模式")
        self.gone(window)

    def open_import_dialog(self):
        self.desktop.click(*IMPORT_TOOL)
        choice = self.dialog("^数据导入$")
        self.click_in(choice, IMPORT_ENC_BUTTON)
        return self.dialog("^导入海图$")

    def start_import(self, dialog, folder, shot=None):
        """Sets the conversion of a folder going; returns once it runs."""
        self.click_in(dialog, IMPORT_FOLDER_FIELD)
        self.desktop.wait_keyboard(dialog[0])
        self.desktop.key("ctrl+a")
        self.desktop.type(folder)
        self.click_in(dialog, IMPORT_CONVERT_BUTTON)
        self.answer(shot=shot, text="^已找到\\d+个S57文件，确定要转换吗？$")

    def import_s57_folders(self, folders):
        dialog = self.open_import_dialog()
        for folder in folders:
            self.start_import(dialog, folder, shot="import-question")
            self.answer(timeout=START_TIMEOUT, shot="import-done", text="转换完成")
        self.click_in(dialog, IMPORT_CLOSE_BUTTON)
        self.gone(dialog[0])

    def locate(self, longitude, latitude, scale):
        """The locate dialog: the scale, then the position; returns once the dialog is closed."""
        self.desktop.x(["xdotool", "mousemove", "--sync", *map(str, READOUT)])
        self.wait_drawn(settle=0.3)  # the read-out shows the pointer's place
        self.desktop.click(*READOUT, double=True)
        dialog = self.dialog("^坐标定位与比例尺$")
        for field, text in ((LOCATE_SCALE, str(scale)), (LOCATE_LONGITUDE, longitude), (LOCATE_LATITUDE, latitude)):
            self.click_in(dialog, field)
            self.desktop.wait_keyboard(dialog[0])
            self.desktop.key("ctrl+a")
            self.desktop.type(text)
        self.click_in(dialog, LOCATE_SET_SCALE_BUTTON)
        self.wait_drawn(settle=0.5)
        self.click_in(dialog, LOCATE_BUTTON)
        self.wait_drawn(settle=0.5)
        self.shot("locate-dialog")
        self.click_in(dialog, LOCATE_CLOSE_BUTTON)
        self.gone(dialog[0])

    def identify_at(self, at):
        """The identify tool, a tap on the chart: returns the shown result window."""
        self.desktop.click(*IDENTIFY_TOOL)
        time.sleep(DOUBLE_TAP_WAIT)
        self.desktop.click(*at)
        return self.dialog("^物标信息$")

    def choose_night_colours(self):
        """设置, the colour scheme's third entry (白天, 晨昏, 夜晚), 确定."""
        self.desktop.click(*SETTINGS)
        dialog = self.dialog("^设置$")
        self.click_in(dialog, SETTINGS_COLOUR_SCHEME)
        self.wait_drawn(settle=0.5)  # the list of schemes is open
        self.desktop.key("Down", "Down", "Return")
        self.wait_drawn(settle=0.5)
        self.shot("settings-night")
        self.click_in(dialog, SETTINGS_OK_BUTTON)
        self.gone(dialog[0])

    def show_chart_of_row(self, row):
        self.desktop.click(LIST_ROW_X, LIST_ROW_FIRST_Y + (row - 1) * LIST_ROW_PITCH, double=True)

    def start_synchronising(self, others=None):
        """同步 while editing, and yes to its question; returns once the synchronisation runs. Until
        the program has the workspace's current list it asks to wait: 同步 again a moment later.
        Other messages are answered as `answer` does with `others`."""
        waiting = "^(%s|%s)$" % (re.escape(SYNC_QUESTION), re.escape(LIST_NOT_CURRENT))
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            self.desktop.click(*SYNCHRONISE)
            if self.answer(shot="sync-question", text=waiting, others=others) == SYNC_QUESTION:
                return
            if time.monotonic() > deadline:
                raise StepFailed("the program never had the workspace's current list")
            time.sleep(1)

    def synchronise(self, outcome=SYNC_DONE, others=None):
        """同步 while editing: yes to its question and to adding charts it finds unlisted; returns
        the text of its outcome, which must match `outcome`."""
        self.start_synchronising(others)
        ends = "%s|%s" % (outcome, UNLISTED_CHARTS_QUESTION)
        while True:
            said = self.answer(timeout=START_TIMEOUT, shot="sync-done", text=ends, others=others)
            if not re.search(UNLISTED_CHARTS_QUESTION, said):
                return said

    # -- the editing modules -------------------------------------------------------------------

    def open_module(self, name):
        """One of the module tabs: "charts", "corrections", "routes" or "notices"."""
        self.desktop.click(*MODULE_TABS[name])
        time.sleep(DOUBLE_TAP_WAIT)

    def editor_aside(self, title):
        """Moves a coordinate editor (shown over the chart's middle) to the lower left, as a user
        drags it out of the way; returns its window."""
        window = wait_for(lambda: (self.desktop.windows(title, self.window_owner()) or [None])[0], STEP_TIMEOUT,
                          "the editor %r" % title)
        self.desktop.x(["xdotool", "windowmove", str(window), *map(str, EDITOR_ASIDE)])
        wait_for(lambda: self.desktop.geometry(window)[:2] == EDITOR_ASIDE, STEP_TIMEOUT, "the editor to move aside")
        return window

    def tap_vertices(self, points, store, double=()):
        """Taps each point on the chart, one vertex each (the points whose indexes are in
        `double` with a double click, as a user may), then ends the appending with a right
        click on the last. Before each tap the pointer rests there until the frame after the
        move is drawn, so that the cursor has snapped (snapping waits for a drawn frame); after
        it, the overlay store (`store`) holds one vertex more."""
        for i, (x, y) in enumerate(points):
            self.desktop.x(["xdotool", "mousemove", "--sync", str(x + 2), str(y + 2)])
            self.desktop.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
            self.wait_drawn(settle=0.3)
            stored = self.vertex_count(store)
            tapped = time.monotonic()
            # The pointer is there already (a synchronised move to where it is waits long).
            self.desktop.x(["xdotool", "click", "--repeat", "2" if i in double else "1", "--delay", "80", "1"])
            wait_for(lambda: self.vertex_count(store) > stored, STEP_TIMEOUT, "the vertex at %r stored" % ((x, y),))
            # Taps closer together than the toolkit's double-tap time would make a double tap.
            time.sleep(max(0.0, DOUBLE_TAP_WAIT - (time.monotonic() - tapped)))
        self.desktop.x(["xdotool", "click", "3"])
        time.sleep(DOUBLE_TAP_WAIT)

    def vertex_count(self, store):
        """All vertices of an overlay store's rows."""
        return sum(len(vertices) for _, vertices, _ in self.overlay_rows(store))

    def name_dialog(self, title, *texts):
        """A dialog of text fields (the first has the keyboard): each text in its field (Tab to
        the next), then Return for its default button."""
        dialog = self.dialog(title)
        window, left, top, width, _ = dialog
        self.desktop.x(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + 5)])
        self.desktop.wait_keyboard(window)
        for i, text in enumerate(texts):
            if i:
                self.desktop.key("Tab")
            self.desktop.type(text)
        self.shot("dialog-" + title.strip("^$"))
        self.desktop.key("Return")
        self.gone(window)

    def add_correction_line(self, style_row, points, double=()):
        """修正, 添线, the line style of that row, then the vertices (see tap_vertices)."""
        self.open_module("corrections")
        self.desktop.click(*CORRECTION_ADD_LINE)
        dialog = self.dialog("^线样式$")
        window, left, top, width, height = dialog
        self.wait_drawn(settle=0.5)  # the picker has drawn its rows
        self.click_in(dialog, (width // 4, LINE_STYLE_FIRST_ROW + style_row * LINE_STYLE_ROW_PITCH))
        time.sleep(DOUBLE_TAP_WAIT)
        self.shot("line-style")
        self.click_in(dialog, (width - STYLE_OK_FROM_CORNER[0], height - STYLE_OK_FROM_CORNER[1]))
        self.gone(window)
        self.editor_aside("^坐标编辑器$")
        self.tap_vertices(points, "correct.lst", double)

    def start_point_notice(self, name, content):
        """通告, 添点, its name and content: returns the coordinate editor, aside, waiting for the
        notice's place."""
        self.open_module("notices")
        self.desktop.click(*NOTICE_ADD_POINT)
        self.name_dialog("^通告$", name, content)
        return self.editor_aside("^坐标编辑器$")

    def add_point_notice(self, name, content, at):
        """A point notice placed by a tap."""
        self.start_point_notice(name, content)
        self.tap_vertices([at], "announce.lst")

    def add_route(self, name, points):
        """航线, 添加, its name, then its way points (a leg between each two)."""
        self.open_module("routes")
        self.desktop.click(*ROUTE_ADD)
        self.name_dialog("^添加航线$", name)
        self.editor_aside("^航线编辑器$")
        self.tap_vertices(points, "route.lst")

    def add_point_notice_typed(self, name, content, at, longitude, latitude):
        """A point notice placed by a tap at `at`, then given its typed coordinates: the right click
        that ends the tapping chooses its vertex, the coordinates go into the coordinate editor's
        fields, and Enter applies them to the chosen vertex and closes the editor."""
        editor = self.start_point_notice(name, content)
        self.tap_vertices([at], "announce.lst")
        left, top = EDITOR_ASIDE
        for field, text in ((EDITOR_LONGITUDE, longitude), (EDITOR_LATITUDE, latitude)):
            self.desktop.click(left + field[0], top + field[1])
            self.replace_text(editor, text)
        self.shot("typed-coordinates")
        self.desktop.key("Return")
        self.gone(editor)

    def tap_route_row(self, row):
        """航线: a tap on the route list's row n (from 1)."""
        self.open_module("routes")
        self.desktop.click(ROUTE_ROW_X, ROUTE_ROW_FIRST_Y + (row - 1) * ROUTE_ROW_PITCH)
        time.sleep(DOUBLE_TAP_WAIT)

    def export_selected_route(self, path):
        """航线, 导出: the save chooser gets the whole path."""
        self.desktop.click(*ROUTE_EXPORT)
        self.answer_chooser(SAVE_CHOOSER_TITLE, path, "export-chooser")
        self.answer(shot="export-done", text="^导出完成！$")

    def choose_shapefile(self, dialog, path):
        """导入Shape's 浏览: the open chooser gets the whole path, which enters the import dialog's
        path field as one change (typed there key by key, each incomplete path would be refused);
        returns once the dialog has drawn the chart's name that the path gives."""
        _, left, top, width, _ = dialog
        self.desktop.click(left + width - SHAPE_BROWSE_FROM_CORNER[0], top + SHAPE_BROWSE_FROM_CORNER[1])
        self.answer_chooser(OPEN_CHOOSER_TITLE, path, "open-chooser")
        self.wait_drawn(settle=0.5)

    def answer_chooser(self, title, path, shot):
        """A file chooser gets the whole path typed into its name field, then Return."""
        window, left, top, width, height = self.dialog(title)
        self.desktop.x(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + height // 2)])
        self.replace_text(window, path)
        self.shot(shot)
        self.desktop.key("Return")
        self.gone(window)

    def overlay_rows(self, store):
        """The rows of an overlay store ("correct.lst", "announce.lst", "route.lst") as (name,
        vertices in hundredths of a metre of the world frame, Json) in list order; none when absent."""
        path = os.path.join(self.app_folder, "data", store)
        if not os.path.exists(path):
            return []
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
            rows = db.execute("SELECT Name, GEOM, Json FROM `Default` ORDER BY OrderNumber").fetchall()
        db.close()
        return [(name, [tuple(p) for p in struct.iter_unpack("<2i", geometry or b"")], extra)
                for name, geometry, extra in rows]


# The module tabs of the side panel and the editing modules' tools (their first row), on the
# 1920x1080 screen.
MODULE_TABS = {"charts": (62, 42), "corrections": (178, 42), "routes": (283, 42), "notices": (398, 42)}
CORRECTION_ADD_LINE = (92, 86)
NOTICE_ADD_POINT = (50, 86)
ROUTE_ADD, ROUTE_EXPORT = (50, 86), (400, 86)
# The line style picker (线样式): 10 mm rows of 50 pixels below its frame; its OK button, from the
# dialog's lower right corner.
LINE_STYLE_FIRST_ROW, LINE_STYLE_ROW_PITCH = 37, 50
STYLE_OK_FROM_CORNER = (137, 24)
# The route list: the middle of row n (from 1), 10 mm rows below the tools.
ROUTE_ROW_X, ROUTE_ROW_FIRST_Y, ROUTE_ROW_PITCH = 240, 138, 50
# Where the coordinate editors go while vertices are tapped: below the side panel; the coordinate
# editor's longitude and latitude fields, from its corner there.
EDITOR_ASIDE = (20, 620)
EDITOR_LONGITUDE, EDITOR_LATITUDE = (180, 296), (437, 296)


SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))) + os.sep


def own_frames(stacks, per_thread=4):
    """gdb's stacks cut to this program's own frames, threads with the same frames counted once:
    a summary short enough for a test log."""
    counts = {}
    for thread in stacks.split("\nThread ")[1:]:
        frames = []
        for line in thread.splitlines()[1:]:
            if SOURCE_ROOT in line and line.startswith("#"):
                function = re.sub(r"^#\d+\s+(0x[0-9a-f]+ in )?", "", line).split(" (", 1)[0]
                where = line.rsplit(" at ", 1)[-1].replace(SOURCE_ROOT, "")
                frames.append("%s %s" % (function.strip(), where))
        if frames:
            key = " <- ".join(frames[:per_thread])
            counts[key] = counts.get(key, 0) + 1
    return "\n".join("%d thread(s): %s" % (n, key) for key, n in sorted(counts.items(), key=lambda e: -e[1]))
