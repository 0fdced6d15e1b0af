#!/usr/bin/env python3
"""The far end of a serial line for nydwin: a pseudo-terminal whose slave
is linked as COM9 of the wine prefix (never COM1-COM4, which wine maps to
this machine's own serial devices).

pty_com9.py WINEPREFIX

Prints "ready" once the port may be opened. Waits for "hello", checks the
line settings that the program asked for (19200 baud, even parity,
two stop bits) in the pseudo-terminal's termios, answers "world"
and ends once the program has written "bye". Status 1 on any mismatch.
"""
import fcntl
import os
import pty
import select
import subprocess
import sys
import termios
import time
import tty

LIMIT = 120  # seconds for the whole exchange


def expect(master, want, deadline):
    got = b""
    while want not in got:
        left = deadline - time.time()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            sys.exit("timed out waiting for %r, got %r" % (want, got))
        got += os.read(master, 1024)
    return got


def main():
    prefix = sys.argv[1]
    # One COM9 for every tree that shares the prefix.
    lock = open(prefix + ".com9.lock", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    # A fresh prefix is made by its first program (and may make its own
    # links then): made first, so that the link below stays.
    if not os.path.isdir(os.path.join(prefix, "dosdevices")):
        winerun = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "wine-run.sh")
        subprocess.run([winerun, prefix, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=LIMIT)
    master, slave = pty.openpty()
    tty.setraw(slave)
    link = os.path.join(prefix, "dosdevices", "com9")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    try:
        print("ready", flush=True)
        deadline = time.time() + LIMIT
        expect(master, b"hello", deadline)
        iflag, _, cflag, _, _, speed, _ = termios.tcgetattr(master)
        print("iflag %o cflag %o" % (iflag, cflag))
        # A pseudo-terminal keeps no parity bit (Linux clears PARENB and
        # forces CS8 on it): parity shows as the input check that wine
        # turns on with it, and even as PARODD clear.
        seen = {
            "parity": bool(iflag & termios.INPCK),
            "odd": bool(cflag & termios.PARODD),
            "two stop bits": bool(cflag & termios.CSTOPB),
            "19200 baud": speed == termios.B19200,
        }
        want = {"parity": True, "odd": False, "two stop bits": True, "19200 baud": True}
        # The program goes on to its end either way.
        os.write(master, b"world")
        expect(master, b"bye", deadline)
        if seen != want:
            sys.exit("line settings %r, expected %r" % (seen, want))
        print("settings ok")
    finally:
        os.unlink(link)


if __name__ == "__main__":
    main()
