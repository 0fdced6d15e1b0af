#!/usr/bin/env python3
"""File names on the command line of a VM started from another folder than
its root: top/data/ (the start) holds in.json, top/app/ (the root) holds
boot.nyd and an in.json of its own, and the VM runs from top/data/ with
`-pretty in.json out.json` and with `in.json -pretty in.json`.

On the Unix builds a name after an option stays as typed and is opened
from the root: the root's in.json is read and out.json is written in the
root; a first argument is made absolute against the start, and a relative
name joined to getcurrentdir (the start) reads the start's file. nydwin
replaces each name of an existing file by its full path, wherever it
stands, and leaves out.json as typed, so that it is written beside
nydwin.exe, its root; getcurrentdir is "" there.

  startdir_args_test.py [--wine PREFIX] EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM = """
fun main args =
  listSecholn args;
  Secholn load hd tl args;
  Secholn load hd tl tl args;
  Secholn load strcat getcurrentdir "in.json";
  Secholn getcurrentdir;
  if (strcmp hd args "-pretty") == 0 then (save "{}" hd tl tl args; 0) else 0;
  0;;
"""


def run(command, cwd, env, args):
    p = subprocess.run(command + args, cwd=cwd, env=env, capture_output=True, timeout=180)
    return p.returncode, p.stdout.decode("latin-1").splitlines(), p.stderr.decode("latin-1")


def main():
    args = sys.argv[1:]
    prefix = None
    if args[0] == "--wine":
        prefix, args = os.path.abspath(args[1]), args[2:]
    exe = os.path.abspath(args[0])
    top = os.path.realpath(tempfile.mkdtemp(prefix="nydstartdir-"))
    app, data = os.path.join(top, "app"), os.path.join(top, "data")
    fails = []
    try:
        os.mkdir(app)
        os.mkdir(data)
        with open(os.path.join(app, "boot.nyd"), "w") as f:
            f.write(PROGRAM)
        for folder, text in [(app, "root"), (data, "start")]:
            with open(os.path.join(folder, "in.json"), "w") as f:
                f.write(text)
        env = dict(os.environ, NYD_HOME=app)
        env.pop("NYD_TRACE", None)
        if prefix:
            os.link(exe, os.path.join(app, os.path.basename(exe)))
            env.update(NYD_CONSOLE="1", NYD_HIGHADDR="1")
            here = os.path.dirname(os.path.abspath(__file__))
            command = [os.path.join(here, "..", "..", "scripts", "wine-run.sh"), prefix,
                       os.path.join(app, os.path.basename(exe))]
            full = "Z:" + data + "/in.json"
            # Every name of an existing file becomes its full path; out.json
            # does not exist and stays; getcurrentdir is "".
            cases = [(["-pretty", "in.json", "out.json"],
                      ["-pretty::%s::out.json::nil" % full, "start", "nil", "root", ""]),
                     (["in.json", "-pretty", "in.json"],
                      ["%s::-pretty::%s::nil" % (full, full), "nil", "start", "root", ""])]
        else:
            command = [exe]
            # After an option a name stays as typed and opens from the root;
            # a first one is joined to the start.
            cases = [(["-pretty", "in.json", "out.json"],
                      ["-pretty::in.json::out.json::nil", "root", "nil", "start", data + "/"]),
                     (["in.json", "-pretty", "in.json"],
                      ["%s/in.json::-pretty::in.json::nil" % data, "nil", "root", "start", data + "/"])]
        for argv, want in cases:
            status, out, err = run(command, data, env, argv)
            if status != 0 or out != want:
                fails.append("%s: status %d, output %r, expected %r\n--- standard error\n%s"
                             % (" ".join(argv), status, out, want, err[-3000:]))
        # out.json went to the root, and nothing to the start.
        if sorted(os.listdir(data)) != ["in.json"]:
            fails.append("the start folder holds %r" % sorted(os.listdir(data)))
        try:
            written = open(os.path.join(app, "out.json")).read()
        except OSError:
            written = None
        if written != "{}":
            fails.append("out.json in the root holds %r" % written)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    for f in fails:
        print("FAIL:", f)
    if not fails:
        print("ok")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
