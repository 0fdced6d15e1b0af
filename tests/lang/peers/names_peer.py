"""Peer of file_names.nyd: the system's side of the names. Before the VM
starts it makes, in ROOT/t/outside/, a file of each name of the table
holding the name's label, and a folder "dir NAME" holding a file "f";
then it waits for the VM's ROOT/t/done and checks that the files that the
VM made, ROOT/t/made/NAME (from names typed in the program) and
ROOT/t/fromlist/NAME (from the names its listing gave), bear exactly these
names, in UTF-8, and hold what they should.

  names_peer.py ROOT
"""
import os
import sys
import time

# The names of file_names.nyd, with their labels.
NAMES = [("ascii", "plain.txt"), ("latin", "café crème à ü ñ ß.txt"), ("cjk", "日本語の名前.txt"),
         ("emoji", "😀🎉 party.txt"), ("blanks", " lead  two  blanks.txt"), ("mixed", "Ünï 名 😀 x")]


def names_in(folder):
    try:
        return sorted(os.listdir(folder.encode()))
    except OSError as e:
        return "unreadable: %s" % e


def main():
    top = os.path.join(sys.argv[1], "t")
    outside = os.path.join(top, "outside")
    os.makedirs(outside)
    for label, name in NAMES:
        with open(os.path.join(outside, name), "w") as f:
            f.write(label)
        os.makedirs(os.path.join(outside, "dir " + name))
        with open(os.path.join(outside, "dir " + name, "f"), "w") as f:
            f.write("in " + label)
    print("ready", flush=True)
    deadline = time.time() + 170
    while not os.path.exists(os.path.join(top, "done")):
        if time.time() > deadline:
            sys.exit("the VM made no t/done")
        time.sleep(0.1)
    fails = []
    want = sorted(name.encode() for _, name in NAMES)
    for folder, content in (("made", "made %s"), ("fromlist", "%s")):
        got = names_in(os.path.join(top, folder))
        if got != want:
            fails.append("%s/ holds %r, expected %r" % (folder, got, want))
            continue
        for label, name in NAMES:
            with open(os.path.join(top, folder, name)) as f:
                text = f.read()
            if text != content % label:
                fails.append("%s/%s holds %r" % (folder, name, text))
    for f in fails:
        print(f)
    sys.exit(1 if fails else 0)


main()
