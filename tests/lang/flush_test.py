#!/usr/bin/env python3
"""A program living on a timer prints a line on every tick. Its standard
output, redirected to a file and then to a pipe, must show each line while
the program still runs (the event loop flushes before it waits), and what it
printed must still be there after it is killed with SIGTERM."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = """
var n = 0;;
fun tick t = set n = n + 1; Secho "tick "; Iecholn n; 0;;
fun main args = Secholn "started"; timerStart 50 #tick; 0;;
"""

LIMIT = 60.0  # seconds to wait for a line that should come within 50 ms
# Output first seen as this many bytes at once was held in a buffer (the
# lines take 7 to 9 bytes: 2048 bytes are over 10 s of ticks).
BLOCK = 2048


def lines_ok(text, least):
    """The text is "started" then "tick 1" ... "tick k", k >= least, whole lines."""
    if not text.endswith("\n"):
        return False
    lines = text.split("\n")[:-1]
    return (len(lines) > least and lines[0] == "started" and
            lines[1:] == ["tick %d" % i for i in range(1, len(lines))])


def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return "did not end on SIGTERM"
    return None


def to_file(exe, root, env):
    path = os.path.join(root, "out.txt")
    with open(path, "wb") as out:
        p = subprocess.Popen([exe], cwd=root, env=env, stdout=out, stderr=subprocess.DEVNULL)
    try:
        end = time.monotonic() + LIMIT
        seen = ""
        while time.monotonic() < end and "tick 3\n" not in seen:
            if p.poll() is not None:
                return "ended early with status %d" % p.returncode
            time.sleep(0.05)
            before = len(seen)
            seen = open(path, encoding="latin-1").read()
            if len(seen) - before >= BLOCK:
                return "redirected to a file, the output came as a block of %d bytes" % (len(seen) - before)
        if "tick 3\n" not in seen:
            return "redirected to a file, nothing past %r while running" % seen[-200:]
    finally:
        if p.poll() is None:
            error = stop(p)
            if error:
                return error
    after = open(path, encoding="latin-1").read()
    if not lines_ok(after, 3):
        return "file after SIGTERM: %r" % after[-400:]
    return None


def to_pipe(exe, root, env):
    p = subprocess.Popen([exe], cwd=root, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    got = b""
    try:
        end = time.monotonic() + LIMIT
        while b"tick 3\n" not in got and time.monotonic() < end:
            ready, _, _ = select.select([p.stdout], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            chunk = os.read(p.stdout.fileno(), 65536)
            if not chunk:
                return "pipe closed early: %r" % got[-200:]
            if len(chunk) >= BLOCK:
                return "through a pipe, the output came as a block of %d bytes" % len(chunk)
            got += chunk
        if b"tick 3\n" not in got:
            return "through a pipe, nothing past %r while running" % got[-200:]
    finally:
        if p.poll() is None:
            error = stop(p)
            if error:
                return error
    got += p.stdout.read()
    p.stdout.close()
    if not lines_ok(got.decode("latin-1"), 3):
        return "pipe after SIGTERM: %r" % got[-400:]
    return None


def main():
    exe = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="nydflush-")
    try:
        with open(os.path.join(root, "boot.nyd"), "w") as f:
            f.write(PROGRAM)
        env = dict(os.environ, NYD_HOME=root)
        failures = [e for e in (to_file(exe, root, env), to_pipe(exe, root, env)) if e]
        if failures:
            print("FAIL: " + "\n".join(failures))
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
