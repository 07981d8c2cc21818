"""A desktop of its own for the end-to-end tests: a virtual X display, the stand-in services on a
free port, and the built program in an application folder of its own, driven from outside with
synthetic input (xdotool, through XTest) and watched through screen dumps (xwd).

Everything a Desktop starts is ended when it closes, also after a failed step: processes are
started in sessions of their own and killed by process group, so nothing outlives a test.
"""

import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import time
import urllib.request
import zlib

# The display numbers this suite may take; one is free when its lock file is absent.
DISPLAYS = range(80, 90)
SCREEN = (1920, 1080)
# Generous bounds for a sanitizer build on a loaded machine; a step that passes is far quicker.
START_TIMEOUT = 120
STEP_TIMEOUT = 60


class StepFailed(Exception):
    pass


def wait_for(condition, timeout, what):
    """Polls `condition` until it returns something true; fails with `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed("timed out after %d s waiting for %s" % (timeout, what))
        time.sleep(0.2)


class Screen:
    """One screen dump: 24-bit pixels of the whole display, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_xwd(data):
        header_size, version, _fmt, depth, width, height = struct.unpack(">6I", data[:24])
        if version != 7 or depth != 24:
            raise StepFailed("unexpected screen dump (version %d, depth %d)" % (version, depth))
        fields = struct.unpack(">25I", data[:100])
        byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
        red_mask = fields[14]
        # Xvfb's dumps keep 4 bytes a pixel even where the header says 24 bits per pixel.
        step = bytes_per_line // width if width else 0
        if bits_per_pixel not in (24, 32) or step not in (3, 4):
            raise StepFailed("unexpected screen dump (%d bits per pixel, %d bytes a row)" % (bits_per_pixel, bytes_per_line))
        start = header_size + ncolors * 12
        if len(data) < start + bytes_per_line * height:
            raise StepFailed("short screen dump")
        rgb = bytearray(width * height * 3)
        little = byte_order == 0
        first = (2, 1, 0) if little else ((0, 1, 2) if step == 3 else (1, 2, 3))
        for y in range(height):
            row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
            at = y * width * 3
            for channel in range(3):
                rgb[at + channel:at + width * 3:3] = row[first[channel]::step]
        if red_mask != 0xFF0000:
            raise StepFailed("unexpected colour masks in the screen dump")
        return Screen(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, box, predicate):
        """How many pixels of the box (left, top, right, bottom) satisfy the predicate."""
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right) if predicate(self.pixel(x, y)))

    def colours(self, box, step=4):
        """How many distinct colours a grid of every `step`-th pixel of the box shows."""
        left, top, right, bottom = box
        return len({self.pixel(x, y) for y in range(top, bottom, step) for x in range(left, right, step)})

    def crop(self, box):
        left, top, right, bottom = box
        rows = [self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]
        return Screen(right - left, bottom - top, b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">2I5B", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 3)))
            out.write(chunk(b"IEND", b""))


class Desktop:
    """A display with the stand-in on it. Use as a context manager; `shots` is where the step
    screenshots go (numbered in the order they were taken)."""

    screen_size = SCREEN

    def __init__(self, program, standin, shots, work, standin_options=()):
        self.program_source, self.standin_program = program, standin
        self.standin_options = tuple(standin_options)
        self.shots, self.work = shots, work
        self.processes = []
        self.shot_number = 0
        self.display = None
        self.port = None
        self.standin = None
        self.xvfb = None

    # -- set-up and tear-down -------------------------------------------------------------

    def __enter__(self):
        try:
            shutil.rmtree(self.shots, ignore_errors=True)
            os.makedirs(self.shots)
            os.makedirs(self.work, exist_ok=True)
            self._start_display()
            self.start_standin()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv, env=None, log=None, death_signal=signal.SIGKILL):
        out = open(log, "ab") if log else subprocess.DEVNULL

        def own_session_ended_with_this_process():
            # A test runner that is itself killed (a time-out) takes what it started along.
            os.setsid()
            PR_SET_PDEATHSIG = 1
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(death_signal), 0, 0, 0)

        process = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, preexec_fn=own_session_ended_with_this_process)
        if log:
            out.close()
        self.processes.append(process)
        return process

    def _start_display(self):
        for number in DISPLAYS:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            # Without auto-repeat ("-r"): on a loaded machine xdotool may hold a key down past the
            # repeat delay, and the server would type it again (a path's "1" came out as eleven).
            process = self.xvfb = self._spawn(["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % SCREEN,
                                   "-nolisten", "tcp", "-noreset", "-r"], log=os.path.join(self.work, "xvfb.log"),
                                              death_signal=signal.SIGTERM)
            self.display = ":%d" % number
            try:
                wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number) or process.poll() is not None,
                         20, "the X display")
            except StepFailed:
                pass
            # Another test may have asked for the same free number at the same moment: the
            # display is ours only when our server holds the number's lock.
            if process.poll() is None and self._lock_holder(number) == process.pid and \
                    self.x(["xdotool", "getdisplaygeometry"]).strip():
                return
            self.end(process, signal.SIGTERM)
            self.display = None
        raise StepFailed("no free X display among :%d-:%d" % (DISPLAYS[0], DISPLAYS[-1]))

    @staticmethod
    def _lock_holder(number):
        """The process id an X server wrote into the display number's lock file, or None."""
        try:
            with open("/tmp/.X%d-lock" % number) as lock:
                return int(lock.read().strip())
        except (OSError, ValueError):
            return None

    def start_standin(self, data=None, extra=(), port=None):
        """(Re)starts the stand-in, keeping its data folder: on the port given, else on a free
        port it takes itself. The port is known once the stand-in says it listens there: a free
        port chosen here and handed to it could be taken by another test's server during the
        seconds the stand-in takes to start on a loaded machine, and answer in its place."""
        self.stop_standin()
        data = data or os.path.join(self.work, "standin-data")
        log = os.path.join(self.work, "standin.log")
        said_before = os.path.getsize(log) if os.path.exists(log) else 0
        # With its test controls: the journeys arm faults and read what it answered.
        self.standin = self._spawn([self.standin_program, "--port", str(port or 0), "--data", data, "--test-controls",
                                    *self.standin_options, *extra], log=log)
        self.port = wait_for(lambda: self._listening_port(self.standin, log, said_before), STEP_TIMEOUT,
                             "the stand-in to listen")

    def stop_standin(self):
        if self.standin is not None:
            self.end(self.standin, signal.SIGTERM)
            self.standin = None

    def standin_get(self, path):
        """The body of a GET of the stand-in's (a control route of its tests)."""
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, path), timeout=10) as reply:
            return reply.read()

    def storage_requests(self, path):
        """How many storage requests to `path` ("/storage/1", ...) the stand-in has answered."""
        return sum(1 for entry in json.loads(self.standin_get("/standin/storage/log")) if entry["path"] == path)

    @staticmethod
    def _listening_port(process, log, said_before):
        """The port the stand-in said it listens on ("port N"), once it has; fails when it ended
        instead (its port taken, say)."""
        with open(log, "rb") as said:
            said.seek(said_before)
            lines = said.read().decode(errors="replace").splitlines()
        for line in lines:
            if line.startswith("port ") and line[5:].strip().isdigit():
                return int(line[5:])
        if process.poll() is not None:
            raise StepFailed("the stand-in ended (status %s): %s" % (process.returncode, " / ".join(lines[-3:])))
        return None

    def end(self, process, how=signal.SIGKILL, timeout=30):
        """Ends a process this desktop started (and its group); returns its exit status."""
        if process.poll() is None:
            try:
                os.killpg(process.pid, how)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        return process.returncode

    def processes_under(self, folder):
        """Ids of the running processes whose executable lies in `folder` (programs that the
        update script started, which are not children of this desktop)."""
        found = []
        prefix = os.path.realpath(folder) + os.sep
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink("/proc/%s/exe" % entry)
            except OSError:
                continue
            if exe.startswith(prefix):
                found.append(int(entry))
        return found

    def close(self):
        for pid in self.processes_under(self.work):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # The X server last, and asked politely, so that it removes its lock and socket.
        for process in reversed(self.processes):
            self.end(process, signal.SIGTERM if process is self.xvfb else signal.SIGKILL)
        self.processes.clear()

    # -- the program -----------------------------------------------------------------------

    def install(self, folder, program=None):
        """A copy of the program in `folder`: it keeps its application folder beside itself."""
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "vostrafel")
        shutil.copy2(program or self.program_source, target)
        return target

    @staticmethod
    def settings_path(folder):
        return os.path.join(folder, "Tavrik.Editor", ".tavrik.cfg")

    def seed_workspace(self, folder, workspace="demo"):
        """Names the workspace a first start synchronises with, as the run command does at every
        start; as there, damaged settings take no name (the program sets them aside). True when
        the name was taken."""
        path = self.settings_path(folder)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        db = sqlite3.connect(path)
        try:
            with db:
                db.execute("CREATE TABLE IF NOT EXISTS config(key TEXT NOT NULL UNIQUE,val TEXT,PRIMARY KEY(key))")
                db.execute("INSERT OR IGNORE INTO config(key,val) VALUES('TAVRIK.WSNM',?)", (workspace,))
            return True
        except sqlite3.DatabaseError:
            return False
        finally:
            db.close()

    def env(self, instance_lock=None):
        """The programs' environment; `instance_lock` names a single-instance lock of a program's
        own (two copies running at once), else all share one."""
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "TAVRIK_SERVICE_PORT": str(self.port),
                    "TAVRIK_INSTANCE_LOCK": instance_lock or os.path.join(self.work, "instance.lock")})
        env.pop("WAYLAND_DISPLAY", None)
        # A sanitizer build's leak check skips what the X11 platform's libraries keep until exit.
        env.setdefault("LSAN_OPTIONS", "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp"))
        return env

    def launch(self, executable, log=None, instance_lock=None, wrapper=()):
        """Starts the program; `wrapper` is a command line that runs it (setpriv, say)."""
        return self._spawn([*wrapper, executable], env=self.env(instance_lock), log=log or executable + ".log")

    def x(self, argv, check=True):
        """Runs an X client (xdotool, xwd) on this display."""
        env = dict(os.environ, DISPLAY=self.display)
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check and done.returncode != 0 and argv[0] != "xdotool":
            raise StepFailed("%s failed: %s" % (argv[0], done.stderr.decode(errors="replace")))
        return done.stdout.decode(errors="replace")

    def windows(self, name, pid=None):
        """Ids of the mapped windows whose title matches the regular expression `name` (of the
        process `pid` only, when given: two copies of the program show windows of one title)."""
        owner = ["--all", "--pid", str(pid)] if pid is not None else []
        return [int(w) for w in self.x(["xdotool", "search", "--onlyvisible", *owner, "--name", name], check=False).split()]

    def window_of(self, process, name, timeout=START_TIMEOUT):
        """The program's window named `name`, once it is shown (the program must still run)."""
        def found():
            if process.poll() is not None:
                raise StepFailed("the program ended (status %s) before its window appeared" % process.returncode)
            ids = self.windows(name, process.pid)
            return ids[0] if ids else None
        return wait_for(found, timeout, "a window named %r" % name)

    def wait_keyboard(self, window, timeout=30):
        """Waits until a shown window has the keyboard: keys sent before the program has given
        it the focus would reach the window under it."""
        def focused():
            return self.x(["xdotool", "getwindowfocus", "-f"], check=False).strip() == str(window)
        wait_for(focused, timeout, "window %d to have the keyboard" % window)

    def title(self, window):
        return self.x(["xdotool", "getwindowname", str(window)], check=False).strip()

    def geometry(self, window):
        """(left, top, width, height) of a window on the screen."""
        values = {}
        for line in self.x(["xdotool", "getwindowgeometry", "--shell", str(window)], check=False).split():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values.get("X", 0), values.get("Y", 0), values.get("WIDTH", 0), values.get("HEIGHT", 0)

    # -- input -----------------------------------------------------------------------------

    def click(self, x, y, button=1, double=False):
        self.x(["xdotool", "mousemove", "--sync", str(x), str(y)])
        self.x(["xdotool", "click", "--repeat", "2" if double else "1", "--delay", "80", str(button)])

    def drag(self, start, end, steps=12):
        self.x(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1"])
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.x(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.03)
        self.x(["xdotool", "mouseup", "1"])

    def type(self, text):
        self.x(["xdotool", "type", "--delay", "40", text])

    def key(self, *keys):
        self.x(["xdotool", "key", "--delay", "60", *keys])

    # -- looking ---------------------------------------------------------------------------

    def grab(self):
        env = dict(os.environ, DISPLAY=self.display)
        dump = subprocess.run(["xwd", "-root", "-silent"], env=env, stdout=subprocess.PIPE, timeout=60, check=True)
        return Screen.from_xwd(dump.stdout)

    def clear_selection(self):
        """Leaves the X selection (PRIMARY) without an owner, so that a text selected next is
        told from one selected before."""
        with XConnection(self.display) as x:
            x.lib.XSetSelectionOwner(x.display, x.atom(b"PRIMARY"), x.window(), 0)
        # The selection's owner, this connection's window, went with the connection.

    def selection(self):
        """The text of the X selection (PRIMARY) as UTF-8, or None while it has no owner."""
        with XConnection(self.display) as x:
            return x.selection_text(x.atom(b"PRIMARY"))

    def shot(self, name):
        """A screenshot of the whole display, kept as NN-name.png; returns the screen."""
        screen = self.grab()
        self.shot_number += 1
        screen.save_png(os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, name)))
        return screen


class XConnection:
    """A connection of its own to the display through Xlib (ctypes), with a small window of its
    own for the selection requests; closed with the context."""

    SELECTION_NOTIFY = 31

    def __init__(self, display):
        self.lib = xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
            [ctypes.c_ulong] * 2
        xlib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
        xlib.XPending.argtypes = [ctypes.c_void_p]
        xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise StepFailed("cannot open the display %s" % display)
        self._window = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.lib.XCloseDisplay(self.display)

    def atom(self, name):
        return self.lib.XInternAtom(self.display, name, 0)

    def window(self):
        if self._window is None:
            self._window = self.lib.XCreateSimpleWindow(self.display, self.lib.XDefaultRootWindow(self.display),
                                                        0, 0, 1, 1, 0, 0, 0)
        return self._window

    def selection_text(self, selection, timeout=10):
        """The owner's text of the selection as UTF-8; None when it has no owner or gives none."""
        if not self.lib.XGetSelectionOwner(self.display, selection):
            return None
        target = self.atom(b"TAVRIK_SELECTION")
        self.lib.XConvertSelection(self.display, selection, self.atom(b"UTF8_STRING"), target, self.window(), 0)
        self.lib.XFlush(self.display)
        event = (ctypes.c_long * 24)()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.lib.XPending(self.display):
                time.sleep(0.02)
                continue
            self.lib.XNextEvent(self.display, event)
            if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] != self.SELECTION_NOTIFY:
                continue
            kind, unit, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.c_void_p()
            self.lib.XGetWindowProperty(self.display, self.window(), target, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                                        ctypes.byref(unit), ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
            if not data.value:
                return None
            text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
            self.lib.XFree(data)
            return text
        return None

    def send_close_request(self, window):
        """A WM_DELETE_WINDOW message to the window."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.atom(b"WM_PROTOCOLS")
        event.format = 32
        event.data[0] = self.atom(b"WM_DELETE_WINDOW")
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)


def send_close_request(display, window):
    """What a desktop's close box does: a WM_DELETE_WINDOW message to the window."""
    with XConnection(display) as x:
        x.send_close_request(window)
