#!/usr/bin/env python3
"""FIFOs and endless devices never hold the VM. In a mounted folder, a FIFO
that no process writes to reads as empty at once through every native that
reads a file (filesize 0, filesign of nothing, load "", fileOpenR whose
first read finds the end, the bitmap readers nil), and does not open for
writing (save and append -1, fileOpenW and fileOpenA nil), staying a FIFO.
filesign of /dev/zero stops at the longest string: nil with load's
warning. A FIFO whose writer holds it open gives load what was written,
once the writer closes: the driver holds the writer until the VM has the
FIFO open, after seeing the line printed before the load (standard output
is flushed before a native waits). A timer then still runs, and the
process ends with status 0. A VM that hangs fails at the overall time
limit; no time is asserted."""
import os
import queue
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = """
fun tick t = Secholn "tick"; timerStop t; 0;;

fun main args =
  mount "/d/" "box/";
  mount "/z/" "/dev/";
  Iecholn filesize "/d/f";
  Secholn filesign "/d/f";
  Iecholn strlen load "/d/f";
  let fileOpenR "/d/f" -> r in
  (Iecholn r == nil; Iecholn (fileRead r 10) == nil; Iecholn fileGetc r; fileClose r);
  Iecholn (bitmapFromFile "/d/f") == nil;
  Iecholn (bitmapFromGif "/d/f") == nil;
  Iecholn save "x" "/d/f";
  Iecholn append "x" "/d/f";
  Iecholn (fileOpenW "/d/f") == nil;
  Iecholn (fileOpenA "/d/f") == nil;
  Secholn filesign "/z/zero";
  Secholn "waiting";
  Secholn load "/d/w";
  timerStart 10 #tick;
  0;;
"""

WRITTEN = "written by another process"
EXPECTED = ["0", "0000000000000000", "0", "0", "1", "-1", "1", "1", "-1", "-1", "1", "1", "nil",
            "waiting", WRITTEN, "tick"]
# Reading 1 GiB of /dev/zero is slow under the sanitizers.
LIMIT = 450


def lines_of(pipe, q):
    for line in iter(pipe.readline, b""):
        q.put(line.decode("latin-1").rstrip("\n"))
    q.put(None)


def take(q, out, wait, until):
    """Appends the lines of q to out until until() holds, the output ends
    or no line comes within wait seconds."""
    while not until():
        try:
            line = q.get(timeout=wait)
        except queue.Empty:
            return
        if line is None:
            return
        out.append(line)


def holds(pid, path):
    """Whether the process has path open."""
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path:
                return True
        except OSError:
            pass
    return False


def main():
    exe = os.path.abspath(sys.argv[1])
    root = os.path.realpath(tempfile.mkdtemp(prefix="nydfifo-"))
    deadline = time.monotonic() + LIMIT
    fails = []
    p = None
    try:
        with open(os.path.join(root, "boot.nyd"), "w") as f:
            f.write(PROGRAM)
        os.mkdir(os.path.join(root, "box"))
        lonely = os.path.join(root, "box", "f")
        fed = os.path.join(root, "box", "w")
        os.mkfifo(lonely)
        os.mkfifo(fed)
        # Read and write at once: the open does not wait, and the FIFO keeps
        # what is written until the VM reads it.
        writer = os.open(fed, os.O_RDWR)
        os.write(writer, WRITTEN.encode())
        err = open(os.path.join(root, "stderr.txt"), "w+b")
        p = subprocess.Popen([exe], cwd=root, env=dict(os.environ, NYD_HOME=root), stdout=subprocess.PIPE,
                             stderr=err)
        q = queue.Queue()
        threading.Thread(target=lines_of, args=(p.stdout, q), daemon=True).start()
        out = []
        take(q, out, max(1, deadline - time.monotonic()), lambda: "waiting" in out)
        if "waiting" in out:
            while not holds(p.pid, fed) and p.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
        else:
            fails.append("the line before the load never came")
        os.close(writer)
        try:
            p.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            fails.append("the VM hangs")
            p.kill()
            p.wait()
        take(q, out, 10, lambda: False)
        if out != EXPECTED:
            fails.append("output %r, expected %r" % (out, EXPECTED))
        err.seek(0)
        errtext = err.read().decode("latin-1")
        err.close()
        if "filesign : result longer than 1073741823 bytes\n" not in errtext:
            fails.append("no warning from filesign")
        if not stat.S_ISFIFO(os.lstat(lonely).st_mode):
            fails.append("box/f is no longer a FIFO")
        if p.returncode != 0:
            fails.append("status %d" % p.returncode)
        if fails:
            fails.append("--- standard error\n" + errtext[-3000:])
    finally:
        if p and p.poll() is None:
            p.kill()
            p.wait()
        shutil.rmtree(root, ignore_errors=True)
    for f in fails:
        print("FAIL:", f)
    if not fails:
        print("ok")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
