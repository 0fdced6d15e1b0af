#!/usr/bin/env python3
"""nydwin's life without the test switch: it never ends by itself; the
first close of its terminal window stops the machine (the end line, the
window stays), the second ends the process with status 0. After a
run-time error the machine has stopped already: the first close ends the
process, with the status of a run-time error, 1.

closes_test.py WINEPREFIX NYDWIN.EXE WMCLOSE.EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

LIMIT = 60  # seconds for each step


def wait_for(pred):
    end = time.time() + LIMIT
    while time.time() < end:
        if pred():
            return True
        time.sleep(0.1)
    return False


def run(prefix, exe, wmclose, program, stopped, expected):
    """Runs the program; closes the window once when stopped (the machine
    stopped by the program), twice otherwise; the status must be expected."""
    here = os.path.dirname(os.path.abspath(__file__))
    winerun = os.path.join(here, "..", "..", "scripts", "wine-run.sh")
    root = tempfile.mkdtemp(prefix="nydwin-")
    env = dict(os.environ)
    env.pop("NYD_CONSOLE", None)
    p = None
    try:
        with open(os.path.join(root, "boot.nyd"), "w") as f:
            f.write(program)
        os.link(exe, os.path.join(root, "nydwin.exe"))
        log = os.path.join(root, "log.txt")

        def logged(text):
            try:
                return text in open(log, encoding="latin-1").read()
            except OSError:
                return False

        def close():
            return subprocess.run([winerun, prefix, wmclose], env=env, timeout=LIMIT).returncode

        p = subprocess.Popen([winerun, prefix, os.path.join(root, "nydwin.exe")], cwd=root, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: logged("Launcher : result = 0" if not stopped else "---------- end of execution")):
            print("FAIL: the program did not run")
            return 1
        # The program has done all it does, and nothing can call back: the
        # process lives on.
        if p.poll() is not None:
            print("FAIL: nydwin ended by itself with status %d" % p.returncode)
            return 1
        if not stopped:
            if close() != 0:
                print("FAIL: no terminal window to close")
                return 1
            if not wait_for(lambda: logged("---------- end of execution")):
                print("FAIL: the first close did not stop the machine")
                return 1
            if p.poll() is not None:
                print("FAIL: the first close ended the process")
                return 1
        if close() != 0:
            print("FAIL: the window went away before its last close")
            return 1
        try:
            status = p.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            print("FAIL: the last close did not end the process")
            return 1
        if status != expected:
            print("FAIL: status %d after the last close, not %d" % (status, expected))
            return 1
        return 0
    finally:
        if p and p.poll() is None:
            p.kill()
            subprocess.run([os.path.join(here, "..", "..", "scripts", "wine-stop.sh"), prefix])
        shutil.rmtree(root, ignore_errors=True)


def main():
    prefix, exe, wmclose = sys.argv[1:4]
    if run(prefix, exe, wmclose, 'fun main args = Secholn "started"; 0;;\n', False, 0):
        return 1
    if run(prefix, exe, wmclose, "fun main args = Iecholn 1 / 0; 0;;\n", True, 1):
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
