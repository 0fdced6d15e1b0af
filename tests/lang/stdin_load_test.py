#!/usr/bin/env python3
"""`load` reads to the end of what it opened, whatever size the system
reports for it: standard input as a pipe (empty, short, and longer than
any first guess of the buffer), as a regular file, and a /proc file, which
all report 0 bytes but the file. `filesize` still answers what the system
says. `fileOpenR` and `fileRead` read the same pipe piece by piece.
`filesign` of standard input, a pipe kept until its end or a regular file
signed as it is read, equals `strsign` of the same bytes."""
import os
import shutil
import subprocess
import sys
import tempfile

LOAD = """
fun main args =
  let load "/dev/stdin" -> s in
  (Iecholn strlen s; Secholn strsub s 0 11; Iecholn filesize "/dev/stdin");
  let load "/proc/self/status" -> p in
  (Iecholn (strlen p) > 0; Secholn strsub p 0 5; Iecholn filesize "/proc/self/status");
  0;;
"""

READ = """
fun count f n = let fileRead f 5000 -> s in if s == nil then n else count f n + strlen s;;
fun main args = Iecholn count fileOpenR "/dev/stdin" 0; 0;;
"""

SIGN = """
fun main args =
  let filesign "/dev/stdin" -> a in
  (Iecholn strlen a; Iecholn strcmp a strsign load "copy.txt");
  0;;
"""

LONG = b"".join(b"line %06d of a stream\n" % i for i in range(20000))


def run(exe, program, stdin_bytes=None, stdin_file=None):
    root = tempfile.mkdtemp(prefix="nydstdin-")
    try:
        with open(os.path.join(root, "boot.nyd"), "w") as f:
            f.write(program)
        # The input again, as a file that strsign can be given.
        with open(os.path.join(root, "copy.txt"), "wb") as f:
            if stdin_file is not None:
                with open(stdin_file, "rb") as fin:
                    f.write(fin.read())
            else:
                f.write(stdin_bytes)
        env = dict(os.environ, NYD_HOME=root)
        if stdin_file is not None:
            with open(stdin_file, "rb") as fin:
                p = subprocess.run([exe], cwd=root, env=env, stdin=fin, capture_output=True, timeout=120)
        else:
            p = subprocess.run([exe], cwd=root, env=env, input=stdin_bytes, capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode("latin-1").splitlines(), p.stderr.decode("latin-1")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    exe = os.path.abspath(sys.argv[1])
    proc = ["1", "Name:", "0"]
    regular = tempfile.NamedTemporaryFile(delete=False)
    regular.write(b"hello world\n")
    regular.close()
    # (what, program, stdin bytes, stdin file, expected output)
    cases = [
        ("a pipe", LOAD, b"hello world\n", None, ["12", "hello world", "0"] + proc),
        ("an empty pipe", LOAD, b"", None, ["0", "nil", "0"] + proc),  # strlen "" is 0
        ("a long pipe", LOAD, LONG, None, [str(len(LONG)), "line 000000", "0"] + proc),
        ("a regular file", LOAD, None, regular.name, ["12", "hello world", "12"] + proc),
        ("fileRead of a pipe", READ, LONG, None, [str(len(LONG))]),
        ("filesign of a long pipe", SIGN, LONG, None, ["16", "0"]),
        ("filesign of an empty pipe", SIGN, b"", None, ["16", "0"]),
        ("filesign of a regular file", SIGN, None, regular.name, ["16", "0"]),
    ]
    fails = []
    try:
        for what, program, data, path, want in cases:
            status, out, err = run(exe, program, data, path)
            if status != 0 or out != want:
                fails.append("%s: status %d, output %r, expected %r\n--- standard error\n%s"
                             % (what, status, out, want, err[-2000:]))
    finally:
        os.unlink(regular.name)
    for f in fails:
        print("FAIL:", f)
    if not fails:
        print("ok")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
