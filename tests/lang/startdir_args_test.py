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

It runs twice: with ASCII names, then with folders and files whose names
are UTF-8 (accented Latin, CJK, emoji), which the VM must give and take as
UTF-8 on every build: nydwin's root, start folder and arguments come from
the system's UTF-16.

  startdir_args_test.py [--wine PREFIX] EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile

import nydrun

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
    return p.returncode, p.stdout.decode("utf-8", "replace").splitlines(), p.stderr.decode("utf-8", "replace")


def one_round(prefix, exe, app_name, data_name, infile, outfile):
    """The fails of one round, with these names of the root, the start
    folder, the file read and the file written."""
    top = os.path.realpath(tempfile.mkdtemp(prefix="nydstartdir-"))
    app, data = os.path.join(top, app_name), os.path.join(top, data_name)
    fails = []
    try:
        os.mkdir(app)
        os.mkdir(data)
        with open(os.path.join(app, "boot.nyd"), "w", encoding="utf-8") as f:
            f.write(PROGRAM.replace("in.json", infile))
        for folder, text in [(app, "root"), (data, "start")]:
            with open(os.path.join(folder, infile), "w") as f:
                f.write(text)
        env = dict(os.environ, NYD_HOME=app)
        env.pop("NYD_TRACE", None)
        command = nydrun.vm_command(exe, prefix, app)
        if prefix:
            # wine reads the arguments in the locale's encoding.
            env.update(nydrun.WINE_ENV, LC_ALL="C.UTF-8")
            full = "Z:" + data + "/" + infile
            # Every name of an existing file becomes its full path; out.json
            # does not exist and stays; getcurrentdir is "".
            cases = [(["-pretty", infile, outfile],
                      ["-pretty::%s::%s::nil" % (full, outfile), "start", "nil", "root", ""]),
                     ([infile, "-pretty", infile],
                      ["%s::-pretty::%s::nil" % (full, full), "nil", "start", "root", ""])]
        else:
            # After an option a name stays as typed and opens from the root;
            # a first one is joined to the start.
            cases = [(["-pretty", infile, outfile],
                      ["-pretty::%s::%s::nil" % (infile, outfile), "root", "nil", "start", data + "/"]),
                     ([infile, "-pretty", infile],
                      ["%s/%s::-pretty::%s::nil" % (data, infile, infile), "nil", "root", "start", data + "/"])]
        for argv, want in cases:
            status, out, err = run(command, data, env, argv)
            if status != 0 or out != want:
                fails.append("%s: status %d, output %r, expected %r\n--- standard error\n%s"
                             % (" ".join(argv), status, out, want, err[-3000:]))
        # out.json went to the root, and nothing to the start.
        if sorted(os.listdir(data)) != [infile]:
            fails.append("the start folder holds %r" % sorted(os.listdir(data)))
        try:
            written = open(os.path.join(app, outfile)).read()
        except OSError:
            written = None
        if written != "{}":
            fails.append("%s in the root holds %r (the root holds %r)" % (outfile, written, sorted(os.listdir(app))))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return fails


def main():
    prefix, exe, _ = nydrun.parse_args(sys.argv[1:])
    fails = one_round(prefix, exe, "app", "data", "in.json", "out.json")
    fails += one_round(prefix, exe, "app é 日本 😀", "data ü 名", "in ñ 語 🎉.json", "out 出 ö.json")
    for f in fails:
        print("FAIL:", f)
    if not fails:
        print("ok")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
