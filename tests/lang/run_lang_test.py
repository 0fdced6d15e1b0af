#!/usr/bin/env python3
"""Runs one language test: the .nyd file becomes "boot.nyd" in a fresh root
directory and the real executable runs it, with a time limit.

Expectations are comments in the test itself:
  // expect: TEXT          the next line of standard output (the program's own)
  // expect-stderr: TEXT   a line that must appear in standard error, in order
  // expect-status: N      the exit status (0 by default)
  // args: A B C           command-line arguments after the program name
  // timeout: SECONDS      the time limit (20 by default)
"$ROOT/" in an expectation stands for the root directory (also the start
directory: the VM runs from it).
Standard output must be exactly the expected lines when any `expect:` is given.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

def main():
    exe, test = sys.argv[1], sys.argv[2]
    text = open(test, encoding="latin-1").read()
    want_out, want_err, status, args, timeout = [], [], 0, [], 20.0
    for m in re.finditer(r"//\s*(expect|expect-stderr|expect-status|args|timeout):[ ]?(.*)$", text, re.M):
        key, val = m.group(1), m.group(2)
        if key == "expect":
            want_out.append(val)
        elif key == "expect-stderr":
            want_err.append(val)
        elif key == "expect-status":
            status = int(val)
        elif key == "args":
            args = val.split()
        elif key == "timeout":
            timeout = float(val)
    root = tempfile.mkdtemp(prefix="nydlang-")
    try:
        shutil.copy(test, os.path.join(root, "boot.nyd"))
        env = dict(os.environ, NYD_HOME=root)
        try:
            p = subprocess.run([exe] + args, cwd=os.path.realpath(root), env=env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            print("FAIL: timed out after %gs" % timeout)
            return 1
        rootdir = os.path.realpath(root) + "/"
        want_out = [w.replace("$ROOT/", rootdir) for w in want_out]
        want_err = [w.replace("$ROOT/", rootdir) for w in want_err]
        out = p.stdout.decode("latin-1")
        err = p.stderr.decode("latin-1")
        failures = []
        if p.returncode != status:
            failures.append("exit status %d, expected %d" % (p.returncode, status))
        if want_out:
            got = out.split("\n")
            if got and got[-1] == "":
                got.pop()
            if got != want_out:
                failures.append("standard output differs:\n--- expected\n%s\n--- got\n%s" %
                                ("\n".join(want_out), "\n".join(got)))
        pos = 0
        errlines = err.split("\n")
        for w in want_err:
            while pos < len(errlines) and errlines[pos] != w:
                pos += 1
            if pos == len(errlines):
                failures.append("standard error lacks (in order): %r" % w)
                break
            pos += 1
        if failures:
            print("FAIL: " + test)
            for f in failures:
                print(f)
            print("--- standard error\n" + err[-4000:])
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
