#!/usr/bin/env python3
"""Traces at the default mask. A loop of big-integer steps frees big
integers all along, each with its trace ("Forget bignum N"), and the
collector ends cycles, each with its trace ("#GC : ..."). Started without
NYD_TRACE (or with it empty or "0") the run writes only its few system
lines to standard error and log.txt; with NYD_TRACE set, or once the
program turns bit 4 on (setlogmask), the traces are there again, in both."""
import os
import shutil
import subprocess
import sys
import tempfile

# Under the heap stress mode every allocation is a full collection: fewer
# steps still free a big integer at each.
STEPS = 1000 if os.environ.get("NYD_GCSTRESS") else 100000
QUIET = 100  # lines a run without traces stays under

PROGRAM = """
fun sum n x = if n == 0 then x else sum n - 1 bigAdd x bigFromInt n;;
fun main args = %s Secholn bigToDec sum %d bigFromInt 0; 0;;
"""

# (what, NYD_TRACE or None for unset, program prelude, traces expected)
CASES = [
    ("default", None, "", False),
    ("NYD_TRACE empty", "", "", False),
    ("NYD_TRACE=0", "0", "", False),
    ("NYD_TRACE=1", "1", "", True),
    ("setlogmask", None, "setlogmask (getlogmask) | 4;", True),
]


def count(lines, prefix):
    return sum(1 for line in lines if line.startswith(prefix))


def run(exe, what, trace, prelude, traced):
    """The failures of one case."""
    root = tempfile.mkdtemp(prefix="nydtrace-")
    try:
        with open(os.path.join(root, "boot.nyd"), "w") as f:
            f.write(PROGRAM % (prelude, STEPS))
        env = dict(os.environ, NYD_HOME=root)
        env.pop("NYD_TRACE", None)
        if trace is not None:
            env["NYD_TRACE"] = trace
        p = subprocess.run([exe], cwd=root, env=env, capture_output=True, timeout=240)
        err = p.stderr.decode("latin-1").splitlines()
        log = open(os.path.join(root, "log.txt"), encoding="latin-1").read().splitlines()
        failures = []
        if p.returncode != 0:
            failures.append("status %d" % p.returncode)
        if p.stdout.decode("latin-1") != "%d\n" % (STEPS * (STEPS + 1) // 2):
            failures.append("standard output %r" % p.stdout[-200:])
        for name, lines in (("standard error", err), ("log.txt", log)):
            forgets, cycles = count(lines, "Forget bignum "), count(lines, "#GC : ")
            if not traced and (len(lines) >= QUIET or forgets or cycles):
                failures.append("%s: %d lines, %d big integers forgotten, %d cycles" %
                                (name, len(lines), forgets, cycles))
            # At least one of the two big integers of each step is freed
            # while the program runs; the stress mode's collections are
            # silent.
            if traced and (forgets < STEPS or (cycles == 0 and "NYD_GCSTRESS" not in os.environ)):
                failures.append("%s: only %d big integers forgotten, %d cycles" % (name, forgets, cycles))
        if failures:
            return ["%s: %s\n--- standard error\n%s" % (what, "; ".join(failures), "\n".join(err[-20:]))]
        return []
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = []
    for case in CASES:
        failures += run(exe, *case)
    if failures:
        print("FAIL: " + "\n".join(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
