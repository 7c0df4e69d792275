#!/usr/bin/env python3
"""The update check of the real program against a local server: with the
debug checker address at the server and UseDebugServer and
IsNetworkConnected on, the server sees one request for the checker page with
the version and the program shows the updater alert (its window and its
screenshot checked); with /NONET the server sees no request.

usage (on a virtual display): check_updater_alert.py LUMIVEX IMAGE WORKDIR
"""
import json
import os
import subprocess
import sys

import numpy as np

from program_driver import DriveError, Program, fail

HERE = os.path.dirname(os.path.abspath(__file__))
ALERT = "ルミベクス10 アップデータ"
PATH = "/products/update-checker/qo10"
REPLY = "HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: http://127.0.0.1:1/updater.exe\r\n\r\n"


class Server:
    def __init__(self, work, name):
        os.makedirs(work, exist_ok=True)
        self.log = os.path.join(work, name + ".log")
        if os.path.exists(self.log):
            os.remove(self.log)
        config = os.path.join(work, name + ".json")
        with open(config, "w", encoding="utf-8") as f:
            json.dump({"log": self.log, "replies": [REPLY]}, f)
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "tests", "reply_server.py"),
                                      config], stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline())

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line).get("request") for line in f if line.strip()]

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def settings(port):
    return ("[Software\\Orlenwick\\Lumivex\\10.0\\General]\n"
            '"UseDebugServer"=sz:"yes"\n'
            '"IsNetworkConnected"=sz:"yes"\n'
            '"PopupAlertAutoCloseTime"=sz:"100000"\n'
            '"UpdateCheckerDebugUrl"=sz:"http://127.0.0.1:%d%s"\n' % (port, PATH))


def main():
    lumivex, image, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    servers = os.path.join(work + "-servers")
    server = Server(servers, "announce")
    try:
        try:
            p = Program(lumivex, os.path.join(work, "announce"), [image], settings=settings(server.port))
        except DriveError as e:
            fail(str(e))

        def count_text(shot):
            lum = shot.astype(float).mean(axis=2)
            return int((np.abs(lum - float(np.median(lum))) > 60).sum())

        try:
            alert = p.wait_window(ALERT, "the updater alert")
            # The picture once the slide has ended and the text is drawn.
            shot = p.settled_screenshot(alert, lambda s: count_text(s) >= 200, "the alert's text", patience=60)
        except DriveError as e:
            fail(str(e), p)
        text_pixels = count_text(shot)
        if shot.shape[0] < 40 or shot.shape[1] < 120 or text_pixels < 200:
            fail("the alert shows no text (%r, %d text pixels)" % (shot.shape, text_pixels), p)
        requests = server.requests()
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        expected = "GET %s?ver=10.0 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % PATH
        if requests != [expected]:
            fail("the server saw %r" % requests)
    finally:
        server.stop()

    quiet = Server(servers, "nonet")
    try:
        try:
            p = Program(lumivex, os.path.join(work, "nonet"), [image], settings=settings(quiet.port), args=["/NONET"])
        except DriveError as e:
            fail(str(e))
        # The check starts with the window: a command served after it shows
        # that the startup's work has run.
        if p.take("menu:ID_ZOOM_X1") != b"1\n":
            fail("a command was refused under /NONET", p)
        if p.windows(ALERT):
            fail("an alert showed under /NONET", p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d under /NONET" % status, p)
        if quiet.requests():
            fail("the server saw %r under /NONET" % quiet.requests())
    finally:
        quiet.stop()
    print("ok: one request, the alert shown (%d text pixels); none under /NONET" % text_pixels)


if __name__ == "__main__":
    main()
