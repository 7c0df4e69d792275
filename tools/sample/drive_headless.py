#!/usr/bin/env python3
"""Runs lumivex without a display: under xvfb-run, with a screenshot of the
main window asked for through LUMIVEX_SCREENSHOT, and ends it with the exit
command sent through the program's endpoint once the screenshot is written.

usage: drive_headless.py LUMIVEX SCREENSHOT.png FILE...
The environment is passed on as it is (settings hives, XDG folders); the
endpoint is looked up in $XDG_RUNTIME_DIR.
"""
import glob
import os
import queue
import socket
import subprocess
import sys
import threading
import time


class RunError(Exception):
    pass


def run_headless(program, files, env, screenshot, exit_command=b"menu:ID_APP_EXIT\n", on_screenshot=None,
                 timeout=60):
    """Starts the program, waits for the screenshot, calls on_screenshot(path),
    sends the exit command and returns (exit status, output, the command's
    answer)."""
    env = dict(env)
    env["LUMIVEX_SCREENSHOT"] = screenshot
    env.pop("QT_QPA_PLATFORM", None)  # the virtual X display, not a stand-in platform
    runtime = env.get("XDG_RUNTIME_DIR", "")
    before = set(glob.glob(os.path.join(runtime, "lumivex-*.sock")))
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", program] + list(files)
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True)
    deadline = time.time() + timeout
    try:
        # A reader thread, so that a program that prints nothing (a question
        # left open on the virtual display) cannot hold the wait past its
        # deadline.
        output = queue.Queue()
        threading.Thread(target=lambda: [output.put(l) for l in iter(proc.stdout.readline, "")] + [output.put("")],
                         daemon=True).start()
        lines = []
        while True:
            try:
                line = output.get(timeout=max(0.0, deadline - time.time()))
            except queue.Empty:
                raise RunError("no screenshot within %d s: the program may be waiting on a dialog that "
                               "nobody sees on the virtual display (run it with a display to answer it):\n%s" %
                               (timeout, "".join(lines)))
            if not line:
                raise RunError("the program ended before its screenshot:\n" + "".join(lines))
            if line.strip() == screenshot and os.path.exists(screenshot):
                break
            lines.append(line)
        if on_screenshot:
            on_screenshot(screenshot)
        sockets = sorted(set(glob.glob(os.path.join(runtime, "lumivex-*.sock"))) - before)
        if len(sockets) != 1:
            raise RunError("expected one endpoint of the program, found %r" % sockets)
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(max(5.0, deadline - time.time()))
            s.connect(sockets[0])
            s.sendall(exit_command)
            # The program answers each command with its result on one line.
            reply = b""
            try:
                while not reply.endswith(b"\n"):
                    chunk = s.recv(64)
                    if not chunk:
                        break
                    reply += chunk
            except socket.timeout:
                pass
        try:
            proc.wait(timeout=max(5.0, deadline - time.time()))
        except subprocess.TimeoutExpired:
            raise RunError("the exit command did not end the program")
        # The rest of the output, up to the reader's end mark.
        while True:
            try:
                line = output.get(timeout=10)
            except queue.Empty:
                break
            if not line:
                break
            lines.append(line)
        return proc.returncode, "".join(lines), reply
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 9)
            proc.wait()


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, screenshot, files = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    try:
        status, output, _ = run_headless(program, files, os.environ, screenshot)
    except RunError as e:
        print("lumivex:", e, file=sys.stderr)
        return 1
    if status != 0:
        sys.stderr.write(output)
        print("lumivex: exit status %d" % status, file=sys.stderr)
        return 1
    print(screenshot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
