"""Drives the real program on the virtual display this script runs on
(started under xvfb-run): its endpoint, its windows through xdotool, and
screenshots of the display through ImageMagick's import.

The program runs with settings and folders private to the run's work folder
and is known to be up once it has written its first screenshot
(LUMIVEX_SCREENSHOT), which it does when the first image shows.
"""
import atexit
import glob
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import warnings

import numpy as np
from PIL import Image

# The project's reader of the history blocks in saved files.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorfts", "tests"))
import check_saved_history  # noqa: E402

# The message boxes' caption.
BOX_CAPTION = "ルミベクス"
ID_MIRROR = 22798  # 左右反転, the image menu's access key I


class DriveError(Exception):
    pass


PRODUCT_KEY = "Software\\Orlenwick\\Lumivex\\10.0"

# The least time a run may take. A check that takes ten seconds alone takes
# many times that beside a full suite on every core: its waits end on their
# conditions, and only a run that is really stuck reaches this deadline (the
# tests' own limits lie above it).
MIN_DEADLINE = 300


def load_factor():
    """How many times longer than on an idle machine a step may take now: the
    last minute's run queue over the cores, at least 1."""
    try:
        return max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))
    except OSError:
        return 1.0


# The names of the program's windows that have no title of their own: Qt
# maps them under the program's name.
UNTITLED = ("", "lumivex")


def digest(path):
    """The SHA-1 of a file's bytes: whether a run left the file as it was."""
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def fail(message, p=None):
    """Ends a check: the message, the program's log when a program is given
    (which is then killed), exit status 1."""
    print("FAIL:", message)
    if p:
        print(p.log())
        p.kill()
    sys.exit(1)


def write_settings(path, values):
    """A settings file of string values, in the store's text form."""
    keys = {}
    for (key, name), text in values.items():
        keys.setdefault(key, []).append((name, text))
    lines = ["# Lumivex settings, UTF-8.", ""]
    for key, items in keys.items():
        lines.append("[%s\\%s]" % (PRODUCT_KEY, key))
        for name, text in items:
            lines.append('"%s"=sz:"%s"' % (name, text.replace("\\", "\\\\").replace('"', '\\"')))
        lines.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def read_settings(path):
    """{(key below the product key, value name): text} of a settings file's
    string values."""
    values, key = {}, None
    prefix = "[" + PRODUCT_KEY + "\\"
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                key = line[len(prefix):-1] if line.startswith(prefix) else None
            elif key is not None and line.startswith('"') and '"=sz:"' in line:
                name, text = line[1:].split('"=sz:"', 1)
                values[(key, name)] = text[:-1].replace('\\"', '"').replace("\\\\", "\\")
    return values


class Program:
    def __init__(self, program, work, files, timeout=60, settings=None, keep=False, args=(), wait_image=True):
        """Starts the program on the files and, with wait_image, waits until
        its first image shows (see wait_image for a program that asks first).
        timeout: seconds the whole run may take, at least MIN_DEADLINE;
        settings: {(key below the product key, value name): text}, or the
        whole text of the user settings file, the run starts with; keep: the
        work folder of an earlier run (its settings included) is kept; args:
        arguments ahead of the files."""
        self.work = os.path.abspath(work)
        if not keep:
            shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work, exist_ok=True)
        if isinstance(settings, dict):
            write_settings(os.path.join(self.work, "user.reg"), settings)
        elif settings is not None:
            with open(os.path.join(self.work, "user.reg"), "w", encoding="utf-8") as f:
                f.write(settings)
        # The program's endpoint is a socket in the runtime folder, and a
        # socket's path holds at most 107 bytes: below a deep work folder (a
        # build in a long clone path) the program would listen nowhere. A
        # short private folder of the run's own, gone when the check ends.
        runtime = tempfile.mkdtemp(prefix="lumivex-run-")
        atexit.register(shutil.rmtree, runtime, True)
        self.runtime = runtime
        self.deadline = time.time() + max(timeout, MIN_DEADLINE)
        self.env = dict(os.environ)
        self.env.update({
            "LUMIVEX_SETTINGS_USER": os.path.join(self.work, "user.reg"),
            "LUMIVEX_SETTINGS_MACHINE": os.path.join(self.work, "machine.reg"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_RUNTIME_DIR": runtime,
            "HOME": self.work,
            "LC_ALL": "C.UTF-8",
            "LUMIVEX_SCREENSHOT": os.path.join(self.work, "first.png"),
            # The program's record of the window the toolkit holds active.
            "LUMIVEX_ACTIVE_REPORT": os.path.join(self.work, "active.jsonl"),
        })
        self.env.pop("QT_QPA_PLATFORM", None)  # the virtual X display, not a stand-in platform
        self.output = []
        self.proc = subprocess.Popen([program] + list(args) + list(files), env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, start_new_session=True)
        self.ready = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if wait_image:
            self.wait_image()

    def wait_image(self):
        """Waits until the first image shows."""
        while not self.ready.wait(0.1):
            if self.proc.poll() is not None:
                raise DriveError("the program ended before its first image showed (status %d):\n%s" %
                                 (self.proc.returncode, self.log()))
            self._check_time("the first image did not show")

    def _read(self):
        for line in self.proc.stdout:
            self.output.append(line)
            if line.strip() == self.env["LUMIVEX_SCREENSHOT"]:
                self.ready.set()

    def _check_time(self, what):
        if time.time() > self.deadline:
            raise DriveError("%s in time:\n%s" % (what, self.log()))

    def log(self):
        return "".join(self.output)

    def patience(self, seconds):
        """A patience of `seconds` on an idle machine, as long as the load
        makes it now, within the run's deadline: the time after which a wait
        gives up on its condition (the caller reports what it found) or
        sends its input again."""
        return max(0.0, min(seconds * load_factor(), self.deadline - time.time()))

    def join(self, thread):
        """Waits until the thread has ended (one that sends a command ends
        with the command's answer, once the command is over), within the
        run's deadline; returns whether it has."""
        while thread.is_alive() and time.time() < self.deadline:
            thread.join(0.2)
        return not thread.is_alive()

    def alive(self):
        return self.proc.poll() is None

    # --- Endpoint ---

    def endpoint(self):
        sockets = glob.glob(os.path.join(self.runtime, "lumivex-*.sock"))
        if len(sockets) != 1:
            raise DriveError("expected one endpoint, found %r" % sockets)
        return sockets[0]

    def connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(max(1.0, self.deadline - time.time()))
        s.connect(self.endpoint())
        return s

    def command(self, line):
        """Sends one command and returns its answer line."""
        with self.connect() as s:
            s.sendall(line.encode() + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                chunk = s.recv(64)
                if not chunk:
                    break
                reply += chunk
            return reply

    def take(self, line):
        """Sends a menu command until it is taken: a known command is
        answered 0, without a box, while an operation or a workflow runs
        (the program may still be busy after its first image showed).
        Returns the last answer."""
        while True:
            reply = self.command(line)
            if reply != b"0\n" or time.time() > self.deadline or not self.alive():
                return reply
            time.sleep(0.2)

    def exit(self):
        """Ends the program with its exit command (sent again while it is
        refused as the program is busy); returns (answer, status)."""
        reply = self.take("menu:ID_APP_EXIT")
        try:
            self.proc.wait(timeout=max(5.0, self.deadline - time.time()))
        except subprocess.TimeoutExpired:
            raise DriveError("the exit command did not end the program:\n" + self.log())
        self.reader.join(5)
        return reply, self.proc.returncode

    def exit_answering(self, key, main_window, before):
        """Ends the program with its exit command, pressing `key` on each
        window it opens on the way that was not there `before` (the
        questions about documents still unsaved); returns (answer, status)."""
        replies = []
        sender = threading.Thread(target=lambda: replies.append(self.take("menu:ID_APP_EXIT")), daemon=True)
        sender.start()
        until = time.time() + self.patience(60)
        while self.alive() and time.time() < until:
            extra = [w for w in self.all_windows() if w != main_window and w not in before]
            if extra:
                self.keys(extra[-1], key)
            time.sleep(0.3)
        try:
            self.proc.wait(timeout=max(5.0, self.deadline - time.time()))
        except subprocess.TimeoutExpired:
            raise DriveError("the exit command did not end the program:\n" + self.log())
        self.join(sender)
        return (replies[0] if replies else None), self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()

    # --- Windows ---

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True, timeout=20)

    def windows(self, name):
        """The program's visible top-level windows whose title is name."""
        r = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid), "--name", "^%s$" % name)
        return [int(w) for w in r.stdout.split()]

    def wait_window(self, name, what=None):
        while True:
            found = self.windows(name)
            if found:
                return found[-1]
            if not self.alive():
                raise DriveError("the program ended (status %d) while waiting for %s:\n%s" %
                                 (self.proc.returncode, what or name, self.log()))
            self._check_time("no window %r" % (what or name))
            time.sleep(0.1)

    def all_windows(self):
        return self.windows(".*")

    def main_window(self):
        """The largest of the program's windows, once one is mapped (on a
        loaded machine it can follow the first screenshot's line)."""
        while True:
            sizes = []
            for w in self.all_windows():
                try:
                    _, _, width, height = self.geometry(w)
                except (KeyError, ValueError):  # gone between the search and the query
                    continue
                sizes.append((width * height, w))
            if sizes:
                return max(sizes)[1]
            if not self.alive():
                raise DriveError("the program ended (status %d) before its window showed:\n%s" %
                                 (self.proc.returncode, self.log()))
            self._check_time("no window of the program")
            time.sleep(0.1)

    def name(self, window):
        return self.xdotool("getwindowname", str(window)).stdout.strip()

    def wait_new_window(self, before, what, title=None):
        """A window of the program that was not among before and has a
        title of its own, or, when given, the title. The main window's parts
        that become native windows of their own carry the main window's
        title; menus, their submenus and the completion lists of text
        fields, which may still be on the screen as a dialog opens (the File
        menu closing as its command's dialog maps), carry none (UNTITLED)."""
        main = self.name(self.main_window())

        def wanted(w):
            name = self.name(w)
            return name == title if title is not None else name not in UNTITLED + (main,)
        while True:
            new = [w for w in self.all_windows() if w not in before and wanted(w)]
            if new:
                return new[-1]
            if not self.alive():
                raise DriveError("the program ended (status %d) while waiting for %s:\n%s" %
                                 (self.proc.returncode, what, self.log()))
            self._check_time("no %s" % what)
            time.sleep(0.1)

    def open_by_command(self, line, what, replies):
        """Sends a menu command from a thread with the main window focused
        (a command that opens a modal window answers only once the window
        closes) and waits for the new window it opens. The answer is
        appended to `replies`; returns the window and the sending thread,
        which the caller joins once the window is closed."""
        self.focus(self.main_window())
        before = set(self.all_windows())
        sender = threading.Thread(target=lambda: replies.append(self.take(line)))
        sender.start()
        return self.wait_new_window(before, what), sender

    def wait_gone(self, window):
        while window in self.all_windows():
            if not self.alive():
                return
            self._check_time("window %d (%r) did not close" % (window, self.name(window)))
            time.sleep(0.1)

    def focus(self, window):
        """Gives the window the keyboard and waits until the server says it
        has it. Without a window manager the keyboard goes where it is set;
        the toolkit takes the window as active when the focus arrives, before
        any key sent after it. The toolkit may hand the focus on (to a modal
        window over this one): after a few seconds the wait gives up and the
        keys go where the focus is."""
        until = time.time() + self.patience(5)
        while True:
            self.xdotool("windowfocus", str(window))
            if self.xdotool("getwindowfocus").stdout.strip() == str(window) or time.time() > until:
                return
            if window not in self.all_windows():
                return
            time.sleep(0.1)

    def wait_active(self, window):
        """Gives the window the keyboard and waits until the toolkit has
        taken it as its active window: the program's record of its active
        windows (LUMIVEX_ACTIVE_REPORT) names it last. Once a modal window
        over it (a file dialog) has closed, the toolkit makes it active again
        in its own time and then gives the keyboard back to the control that
        had it; a click or key sent before then may go to that control
        rather than the one meant. The window stays active until another
        window is, so input sent afterwards finds it so."""
        name = self.name(window)
        record = self.env["LUMIVEX_ACTIVE_REPORT"]
        while True:
            self.focus(window)
            until = time.time() + self.patience(5)
            while time.time() < until:
                lines = record_lines(record)
                if lines and lines[-1].get("active") == name:
                    return
                if not self.alive():
                    raise DriveError("the program ended while waiting for %r to be active" % name)
                time.sleep(0.1)
            if window not in self.all_windows():
                raise DriveError("window %d (%r) closed while waiting for it to be active" % (window, name))
            self._check_time("window %d (%r) did not become active" % (window, name))

    def keys(self, window, *keys):
        """Gives the window the keyboard and presses the keys."""
        self.focus(window)
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)

    def press_until_gone(self, window, key, done=None):
        """Presses the key on the window until it closes, or until done(),
        when given, holds. A window that has just appeared may not take the
        keyboard yet: the key is pressed again after a while, long enough
        for a loaded machine to close the window on the first press (a
        second press would reach the window below)."""
        while window in self.all_windows() and not (done and done()):
            self.keys(window, key)
            until = time.time() + self.patience(10)
            while time.time() < until:
                if window not in self.all_windows() or not self.alive() or (done and done()):
                    return
                time.sleep(0.1)
            self._check_time("window %d (%r) did not close on %s" % (window, self.name(window), key))

    def type(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", "20", text)

    def geometry(self, window):
        r = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in r.stdout.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def settled_screenshot(self, window=None, accept=None, what="the picture", patience=None):
        """The display (or one window) once two screenshots in a row agree and
        accept(shot), when given, holds: a window that has just been mapped,
        or a view that redraws band by band when idle, is read only once it
        has been drawn. With patience (seconds) the last screenshot is
        returned when that time has passed, for the caller's own check to
        report; without, the run's deadline raises DriveError."""
        until = time.time() + self.patience(patience) if patience is not None else None
        previous = None
        while True:
            shot = self.screenshot(window)
            settled = previous is not None and shot.shape == previous.shape and np.array_equal(shot, previous)
            if settled and (accept is None or accept(shot)):
                return shot
            if until is not None and time.time() > until:
                return shot
            previous = shot
            if not self.alive():
                raise DriveError("the program ended (status %d) while waiting for %s:\n%s" %
                                 (self.proc.returncode, what, self.log()))
            self._check_time("%s did not settle" % what)
            time.sleep(0.2)

    def changed_screenshot(self, before, area=None, what="a change on the screen", patience=None):
        """The display's first screenshot that differs from before (within
        area, (left, top, right, bottom) inclusive, when given): the mark
        that the program has taken the input sent before the call. With
        patience (seconds) the last screenshot is returned when that time has
        passed, for the caller's own check to report; without, the run's
        deadline raises DriveError."""
        until = time.time() + self.patience(patience) if patience is not None else None
        while True:
            shot = self.screenshot()
            diff = shot if shot.shape != before.shape else np.any(shot != before, axis=2)
            if area is not None and shot.shape == before.shape:
                diff = diff[area[1]:area[3] + 1, area[0]:area[2] + 1]
            if shot.shape != before.shape or diff.any():
                return shot
            if until is not None and time.time() > until:
                return shot
            if not self.alive():
                raise DriveError("the program ended (status %d) while waiting for %s:\n%s" %
                                 (self.proc.returncode, what, self.log()))
            self._check_time("no %s" % what)
            time.sleep(0.1)

    def settled_change(self, before, area=None, what="a change on the screen", patience=None):
        """The display once it differs from before (within area, (left, top,
        right, bottom) inclusive, when given) and two screenshots in a row
        agree: the input sent before the call taken and its answer drawn
        whole, not the first moment of its redraw. Patience as for
        settled_screenshot."""
        def differs(shot):
            if shot.shape != before.shape:
                return True
            diff = np.any(shot != before, axis=2)
            if area is not None:
                diff = diff[area[1]:area[3] + 1, area[0]:area[2] + 1]
            return bool(diff.any())
        return self.settled_screenshot(accept=differs, what=what, patience=patience)

    def screenshot(self, window=None):
        """The display (or one window) as an RGB array."""
        path = os.path.join(self.work, "shot.png")
        subprocess.run(["import", "-window", str(window) if window else "root", path], env=self.env, check=True,
                       capture_output=True, timeout=30)
        return np.asarray(Image.open(path).convert("RGB"))

    def save(self, path, stamp, replies, retry_refused=False):
        """Saves the active image through "menu:ID_FILE_SAVE", pressing Return
        on every dialog the save opens, until the file's modification time
        moves from `stamp` (at most 120 s on an idle machine, longer under
        load, within the run's deadline). The command's answer is appended
        to `replies` once it comes; with
        retry_refused, a command refused (answered 0, as while an operation
        or a workflow runs) is sent again until it is taken. Only windows
        with titles of their own are answered: a part of the main window that
        becomes a native window of its own, or the main window mapped again,
        takes no key and never closes."""
        def written():
            return os.stat(path).st_mtime_ns != stamp

        main = self.name(self.main_window())
        before = set(self.all_windows())
        def send():
            while True:
                reply = self.command("menu:ID_FILE_SAVE")
                if reply != b"0\n" or not retry_refused or time.time() > self.deadline or written():
                    replies.append(reply)
                    return
                time.sleep(0.2)

        saver = threading.Thread(target=send)
        saver.start()
        self.answer_until_written(path, stamp, before, main)
        saver.join(max(1.0, self.deadline - time.time()))

    def answer_until_written(self, path, stamp, before, main):
        """Presses Return on every window that was not among before and has
        a title of its own (not main), until the file's modification time
        moves from stamp (at most 120 s on an idle machine, longer under
        load, within the run's deadline)."""
        def written():
            return os.stat(path).st_mtime_ns != stamp

        deadline = time.time() + self.patience(120)
        while time.time() < deadline and not written():
            extra = [w for w in self.all_windows() if w not in before and self.name(w) != main]
            if extra:
                self.press_until_gone(extra[0], "Return", written)
                before = set(self.all_windows())
            time.sleep(0.2)

    def save_as(self, target, replies):
        """Saves the active image as `target` through "menu:ID_FILE_SAVE_AS":
        the name typed into the file dialog, Return on the FITS save options,
        then a wait until the file is there. The command's
        answer is appended to `replies` once it is taken."""
        options, saver = self.save_options(target, replies)
        self.press_until_gone(options, "Return")
        self.wait_file(target)
        saver.join(max(1.0, self.deadline - time.time()))

    def save_options(self, target, replies):
        """"menu:ID_FILE_SAVE_AS" with `target` typed into its file dialog:
        the save options window that follows, and the thread that sent the
        command (its answer goes to `replies`), for the caller to join once
        the save is over."""
        before = set(self.all_windows())
        # Sent again while refused: an open that has just shown its image
        # may still be running on a loaded machine.
        saver = threading.Thread(target=lambda: replies.append(self.take("menu:ID_FILE_SAVE_AS")))
        saver.start()
        d = self.wait_new_window(before, "the file dialog")
        self.keys(d, "ctrl+a")
        self.type(d, target)
        before = set(self.all_windows())
        self.keys(d, "Return")
        return self.wait_new_window(before, "the FITS save options"), saver

    def wait_file(self, path):
        """Waits until the file is there and has stopped changing (some
        writers write in place): unchanged over half a second, longer under
        load, when a writer may pause between its parts."""
        self.wait_condition(lambda: os.path.exists(path), "file %s" % path)
        last = None
        while True:
            st = os.stat(path)
            now = (st.st_size, st.st_mtime_ns)
            if now == last:
                return
            last = now
            self._check_time("the file %s did not settle" % path)
            time.sleep(0.5 * load_factor())

    def poll(self, probe, interval=0.1, patience=None):
        """probe()'s first true value, or its last value once the run's
        deadline (or patience seconds, when given) has passed, for the
        caller's own check to report."""
        until = self.deadline if patience is None else time.time() + self.patience(patience)
        while True:
            value = probe()
            if value or time.time() > until or not self.alive():
                return value
            time.sleep(interval)

    def wait_condition(self, condition, what):
        """Waits until condition() holds, within the run's deadline."""
        while not condition():
            if not self.alive():
                raise DriveError("the program ended (status %d) while waiting for %s:\n%s" %
                                 (self.proc.returncode, what, self.log()))
            self._check_time("no %s" % what)
            time.sleep(0.1)


class CommandRecord:
    """The program's command record (the file LUMIVEX_COMMAND_REPORT names
    in the program's environment): the ids of the commands taken, in order."""

    def __init__(self, path):
        self.path = path

    def taken(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            return [int(line) for line in f.read().split()]


def walk_keys(p, keys):
    """Presses a menu's Alt key (keys[0]) and its access keys in turn, each
    once the menu or submenu it is meant for shows."""
    for key in keys[:-1]:
        shown = set(p.all_windows())
        p.xdotool("key", "--clearmodifiers", key)
        if not p.poll(lambda: set(p.all_windows()) - shown, patience=60):
            raise DriveError("%s opened no menu" % key)
    p.xdotool("key", "--clearmodifiers", keys[-1])


def walk_to_command(p, commands, keys, command, count):
    """walk_keys, then waits until the record (a CommandRecord) names the
    command among the commands taken after the first `count`."""
    walk_keys(p, keys)
    if not p.poll(lambda: command in commands.taken()[count:], patience=60):
        raise DriveError("the menu keys %r did not reach command %d" % (keys, command))


def menu(p, commands, keys, command):
    """Opens a menu with its Alt key (keys[0]) and walks it with the access
    keys, each pressed once the menu or submenu it is meant for shows, until
    the record (a CommandRecord) names the command; then waits until the
    menus are gone and the picture has changed and settled, so that the next
    key reaches the image window and finds the command done."""
    p.focus(p.main_window())
    windows = set(p.all_windows())
    before = p.settled_screenshot(what="the picture before %r" % keys)
    count = len(commands.taken())
    walk_to_command(p, commands, keys, command, count)
    p.wait_condition(lambda: set(p.all_windows()) <= windows, "the menus closed")
    p.settled_screenshot(accept=lambda shot: shot.shape != before.shape or np.any(shot != before),
                         what="the picture after %r" % keys)


def save_in_place(p, path):
    """Ctrl+S with the image window active, Return on every question the
    save asks, until the file is written."""
    main = p.main_window()
    stamp = os.stat(path).st_mtime_ns
    before = set(p.all_windows())
    p.keys(main, "ctrl+s")
    p.answer_until_written(path, stamp, before, p.name(main))
    if os.stat(path).st_mtime_ns == stamp:
        raise DriveError("Ctrl+S did not write %s" % path)
    p.wait_file(path)


def record_lines(path):
    """The entries of a record the program appends a JSON line to for each
    thing it did (a dialog or progress record), in order; the line still
    being written is left for the next read."""
    if not os.path.exists(path):
        return []
    found = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.endswith("\n"):
                break
            try:
                found.append(json.loads(line))
            except ValueError:
                break
    return found


def unwrapped(text):
    """A box's text as the program records it, with the rows it was wrapped
    into joined again: the box breaks a line too long for it wherever it
    must, and a path in a deep folder is such a line, so a path (or a
    sentence beside one) is looked for in the joined text."""
    return text.replace("\n", "")


def reported_boxes(report):
    """The message boxes of a dialog record (the program's
    LUMIVEX_DIALOG_REPORT file), in the order shown; a line still being
    written is left for the next read."""
    return [entry for entry in record_lines(report) if "text" in entry]


def progress_events(record):
    """The lines of a progress record (the program's LUMIVEX_PROGRESS_REPORT
    file), in order: {"event": "begin", "caption": ...}, "held" and
    "released" around a hold (LUMIVEX_PROGRESS_HOLD), "escape" for an ESC
    taken while busy, {"event": "end", "cancelled": bool}. A line still
    being written is left for the next read."""
    return record_lines(record)


def saved_statements(path, verify=True):
    """The statements of the history blocks of a saved FITS file. With
    verify, the file must also pass astropy's verification without a
    warning. A block still being written raises ValueError."""
    from astropy.io import fits
    with warnings.catch_warnings():
        if verify:
            warnings.simplefilter("error")
        with fits.open(path) as hdul:
            if verify:
                hdul.verify("exception")
            cards = [c.image for c in hdul[0].header.cards if c.keyword == "HISTORY"]
    return [s for _, block in check_saved_history.blocks_of(cards) for s in block]
