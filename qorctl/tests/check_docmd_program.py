#!/usr/bin/env python3
"""The program lumivex-docmd against an endpoint of this script: "--help"
and "-h" print the usage and end with status 0 without connecting to the
recorded endpoint (nor to one named with --endpoint); commands are printed
one answer a line as each answer arrives: the endpoint answers the second
command only once the first answer has come out of the client's output.

usage: check_docmd_program.py DOCMD WORKDIR
"""
import os
import select
import shutil
import socket
import subprocess
import sys
import threading
import time

# Generous: the client is a small program, but the machine may be loaded.
DEADLINE = 60


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def settings(path, endpoint):
    with open(path, "w", encoding="utf-8") as f:
        f.write("[Software\\Orlenwick\\Lumivex\\10.0\\Exchange]\n\"hWnd\"=sz:\"%s\"\n" % endpoint)


class Endpoint:
    """Listens at path; counts connections, records the lines, and answers
    each with 1 once released (release(n) lets the first n answers go)."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(4)
        self.server.settimeout(0.2)
        self.connections = 0
        self.lines = []
        self.released = threading.Semaphore(0)
        self.stopped = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stopped:
            try:
                c, _ = self.server.accept()
            except socket.timeout:
                continue
            self.connections += 1
            with c:
                data = b""
                while not self.stopped:
                    c.settimeout(0.2)
                    try:
                        chunk = c.recv(256)
                    except socket.timeout:
                        continue
                    if not chunk:
                        break
                    data += chunk
                    while b"\n" in data:
                        line, data = data.split(b"\n", 1)
                        self.lines.append(line.decode())
                        if not self.released.acquire(timeout=DEADLINE):
                            return
                        c.sendall(b"1\n")

    def stop(self):
        self.stopped = True
        self.thread.join(5)
        self.server.close()


def main():
    docmd, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    path = os.path.join(work, "e.sock")
    env = dict(os.environ, LUMIVEX_SETTINGS_USER=os.path.join(work, "user.reg"),
               LUMIVEX_SETTINGS_MACHINE=os.path.join(work, "machine.reg"), XDG_CONFIG_HOME=work)
    settings(env["LUMIVEX_SETTINGS_USER"], path)
    e = Endpoint(path)
    try:
        for args in (["--help"], ["-h"], ["--endpoint", path, "--help"], ["-h", "menu:ID_APP_EXIT"]):
            for _ in range(4):
                e.released.release()  # an answer would come at once: the check is that nothing is sent
            r = subprocess.run([docmd] + args, env=env, capture_output=True, text=True, timeout=DEADLINE)
            if r.returncode != 0 or "usage: lumivex-docmd" not in r.stdout:
                fail("%r ended with status %d, output %r, errors %r" % (args, r.returncode, r.stdout, r.stderr))
            if e.connections or e.lines:
                fail("%r reached the endpoint (%d connections, lines %r)" % (args, e.connections, e.lines))
            while e.released.acquire(blocking=False):
                pass
        r = subprocess.run([docmd, "--bogus", "menu:ID_APP_EXIT"], env=env, capture_output=True, text=True,
                           timeout=DEADLINE)
        if r.returncode != 2 or e.connections:
            fail("an unknown option ended with status %d after %d connections" % (r.returncode, e.connections))

        # Each answer as it comes: the second waits for the first's line.
        client = subprocess.Popen([docmd, "menu:ID_ZOOM_UP;menu:ID_ZOOM_DOWN", "menu:ID_ZOOM_UP"], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        seen = b""
        for count in (1, 2, 3):
            e.released.release()
            until = time.time() + DEADLINE
            while seen.count(b"\n") < count and time.time() < until:
                ready, _, _ = select.select([client.stdout], [], [], 0.2)
                if ready:
                    chunk = os.read(client.stdout.fileno(), 64)
                    if not chunk:
                        break
                    seen += chunk
            if seen.count(b"\n") < count:
                client.kill()
                fail("answer %d was not printed before the next was sent (output %r)" % (count, seen))
        status = client.wait(timeout=DEADLINE)
        if status != 0 or seen != b"1\n1\n1\n":
            fail("the client ended with status %d after printing %r" % (status, seen))
        if e.lines != ["menu:ID_ZOOM_UP", "menu:ID_ZOOM_DOWN", "menu:ID_ZOOM_UP"]:
            fail("the endpoint heard %r" % e.lines)
    finally:
        e.stop()
    print("ok: the usage without sending; three answers printed as they came")


if __name__ == "__main__":
    main()
