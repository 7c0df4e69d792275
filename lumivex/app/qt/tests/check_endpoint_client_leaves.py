#!/usr/bin/env python3
"""A client of the endpoint that leaves while its command's message box is
open changes nothing: the box is answered, the program goes on, another
client is served while the box is open, and a later client's exit command
ends the program with status 0.

usage (on a virtual display): check_endpoint_client_leaves.py LUMIVEX SAMPLE WORKDIR
"""
import sys

from program_driver import BOX_CAPTION, DriveError, Program


def fail(message, program=None):
    print("FAIL:", message)
    if program:
        print(program.log())
        program.kill()
    sys.exit(1)


def main():
    lumivex, sample, work = sys.argv[1:4]
    try:
        p = Program(lumivex, work, [sample])
    except DriveError as e:
        fail(str(e))
    try:
        leaving = p.connect()
        leaving.sendall(b"menu:NOPE\n")
        box = p.wait_window(BOX_CAPTION, "the refusal box")
        leaving.close()
        # Served while the box is open: the endpoint is not held by it. (A
        # zoom-level command for the current zoom changes nothing.)
        reply = p.command("menu:ID_ZOOM_X1")
        if reply != b"1\n":
            fail("a second client was answered %r while the box was open" % reply, p)
        p.press_until_gone(box, "Return")
        # The answer went to the departed client when the box closed; a
        # command served after it shows the program went on past it.
        reply = p.command("menu:ID_ZOOM_X1")
        if not p.alive():
            fail("the program ended with status %d when the box was answered" % p.proc.returncode, p)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status), p)
    print("ok: the client left, the box was answered, the exit ended the program with status 0")


if __name__ == "__main__":
    main()
