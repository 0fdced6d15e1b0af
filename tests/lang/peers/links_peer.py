#!/usr/bin/env python3
"""Makes the tree of tests/lang/files_links.nyd in the directory given:
tree/f.txt, tree/sub/g.txt a symbolic link to it, and tree/sub/up a
symbolic link to tree itself (its parent); then says "ready"."""
import os
import sys

tree = os.path.join(sys.argv[1], "tree")
os.makedirs(os.path.join(tree, "sub"))
with open(os.path.join(tree, "f.txt"), "w") as f:
    f.write("hello")
os.symlink("../f.txt", os.path.join(tree, "sub", "g.txt"))
os.symlink("..", os.path.join(tree, "sub", "up"))
print("ready", flush=True)
