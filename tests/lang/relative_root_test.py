#!/usr/bin/env python3
"""A root directory given as a relative path, or none at all. The VM is
started from the folder that holds "app/", once with NYD_HOME=app and once
with a root taken from the program's path as invoked ("app/nydcon",
NYD_HOME naming nothing); and from app/ itself by the bare name "nydcon",
found on the PATH (a symbolic link to the executable), NYD_HOME naming
nothing. The last two also run with NYD_HOME unset when this machine has no
/etc/nyd. In every way "rootdir=" names the absolute folder app/, and the
mounts "box/", "../" and "../sibling/" name app/box/, the folder above app/
and sibling/ beside app/: each read finds the file put there, each write
lands there, and nothing else in or around the tree changes (nor at the
top of the file system, where a root "/" would put them). A root reached
through a symbolic link keeps the link's path when NYD_HOME is absolute,
and is the link's target when it is relative."""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM = """
fun main args =
  mount "/b/" "%(box)s/";
  mount "/u/" "../";
  mount "/s/" "../sibling/";
  Secholn realpath "/b/f.txt";
  Secholn realpath "/u/f.txt";
  Secholn realpath "/s/f.txt";
  Secholn load "/b/in.txt";
  Secholn load "/u/in.txt";
  Secholn load "/s/in.txt";
  Secholn load "/u/etc/hostname";
  Iecholn save "box" "/b/out.txt";
  Iecholn save "up" "/u/out.txt";
  Iecholn save "sibling" "/s/out.txt";
  Iecholn save "escaped" "/u/tmp/%(escape)s";
  0;;
"""

# Files put in the tree before the run, and those the run must add; "box"
# stands for a folder name of this run's own.
BEFORE = {"in.txt": "top", "app/box/in.txt": "box", "sibling/in.txt": "sibling"}
WRITTEN = {"out.txt": "up", "app/box/out.txt": "box", "sibling/out.txt": "sibling"}


def named(files, box):
    return {path.replace("box/", box + "/"): content for path, content in files.items()}


def tree(top):
    """{relative path: content} of every file under top."""
    found = {}
    for folder, _, files in os.walk(top):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                found[os.path.relpath(path, top)] = f.read().decode("latin-1")
    return found


def run(exe, what, argv0, home):
    """The failures of one way of starting. A bare argv0 is looked for on
    the PATH, from app/; any other is the link app/nydcon, from the top."""
    top = os.path.realpath(tempfile.mkdtemp(prefix="nydrelroot-"))
    escape = os.path.basename(top) + "-escape.txt"
    box = os.path.basename(top) + "-box"
    program = PROGRAM % {"box": box, "escape": escape}
    try:
        for path, content in named(BEFORE, box).items():
            os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
            with open(os.path.join(top, path), "w") as f:
                f.write(content)
        with open(os.path.join(top, "app", "boot.nyd"), "w") as f:
            f.write(program)
        os.symlink(exe, os.path.join(top, "app", "nydcon"))
        os.mkdir(os.path.join(top, "bin"))
        os.symlink(exe, os.path.join(top, "bin", "nydcon"))
        env = dict(os.environ)
        env.pop("NYD_HOME", None)
        if home is not None:
            env["NYD_HOME"] = home
        if "/" in argv0:
            p = subprocess.run([argv0], executable=os.path.join(top, "app", "nydcon"), cwd=top, env=env,
                               capture_output=True, timeout=120)
        else:
            env["PATH"] = os.path.join(top, "bin") + os.pathsep + env.get("PATH", "")
            p = subprocess.run([argv0], cwd=os.path.join(top, "app"), env=env, capture_output=True, timeout=120)
        out = p.stdout.decode("latin-1").splitlines()
        err = p.stderr.decode("latin-1")
        fails = []
        want = [top + "/app/" + box + "/f.txt", top + "/f.txt", top + "/sibling/f.txt",
                "box", "top", "sibling", "nil", "0", "0", "0", "0"]
        if out != want:
            fails.append("output %r, expected %r" % (out, want))
        if "rootdir=%s/app/\n" % top not in err:
            fails.append("no line rootdir=%s/app/" % top)
        expected = dict(named(BEFORE, box), **named(WRITTEN, box))
        expected["app/boot.nyd"] = program
        expected["tmp/" + escape] = "escaped"
        found = tree(top)
        found.pop("app/log.txt", None)
        if found != expected:
            fails.append("files %r, expected %r" % (sorted(found), sorted(expected)))
        if os.path.exists(os.path.join("/tmp", escape)):
            os.unlink(os.path.join("/tmp", escape))
            fails.append("wrote /tmp/" + escape)
        if os.path.exists(os.path.join("/", box)):
            shutil.rmtree(os.path.join("/", box), ignore_errors=True)
            fails.append("wrote into /" + box)
        if p.returncode != 0:
            fails.append("status %d" % p.returncode)
        if fails:
            fails.append("--- standard error\n" + err[-3000:])
        return ["%s: %s" % (what, f) for f in fails]
    finally:
        shutil.rmtree(top, ignore_errors=True)


LINKED = """
fun main args = mount "/u/" "../"; Secholn realpath "/u/f.txt"; 0;;
"""


def linked(exe):
    """A root reached through a symbolic link (srv/app to data/app): an
    absolute NYD_HOME keeps the link's path, and "../" names srv/; a
    relative one is the folder as the system names it, and "../" names
    data/."""
    top = os.path.realpath(tempfile.mkdtemp(prefix="nydlinkroot-"))
    fails = []
    try:
        os.makedirs(os.path.join(top, "data", "app"))
        os.mkdir(os.path.join(top, "srv"))
        os.symlink(os.path.join(top, "data", "app"), os.path.join(top, "srv", "app"))
        with open(os.path.join(top, "data", "app", "boot.nyd"), "w") as f:
            f.write(LINKED)
        for home, root, up in [(top + "/srv/app", top + "/srv/app/", top + "/srv/"),
                               ("app", top + "/data/app/", top + "/data/")]:
            p = subprocess.run([exe], cwd=os.path.join(top, "srv"), env=dict(os.environ, NYD_HOME=home),
                               capture_output=True, timeout=120)
            out = p.stdout.decode("latin-1").splitlines()
            err = p.stderr.decode("latin-1")
            if out != [up + "f.txt"] or "rootdir=%s\n" % root not in err or p.returncode != 0:
                fails.append("NYD_HOME=%s through a link: status %d, output %r, expected %r and rootdir=%s\n%s"
                             % (home, p.returncode, out, [up + "f.txt"], root, err[-2000:]))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return fails


def main():
    exe = os.path.abspath(sys.argv[1])
    ways = [("NYD_HOME=app", "app/nydcon", "app"),
            ("NYD_HOME=./app/", "app/nydcon", "./app/"),
            ("program path app/nydcon", "app/nydcon", "/nonexistent-nyd-home"),
            ("bare name from the PATH", "nydcon", "/nonexistent-nyd-home")]
    if not os.path.isdir("/etc/nyd"):
        ways.append(("program path, NYD_HOME unset", "app/nydcon", None))
        ways.append(("bare name from the PATH, NYD_HOME unset", "nydcon", None))
    fails = []
    for what, argv0, home in ways:
        fails += run(exe, what, argv0, home)
    fails += linked(exe)
    for f in fails:
        print("FAIL:", f)
    if not fails:
        print("ok")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
