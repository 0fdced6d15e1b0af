#!/usr/bin/env python3
"""Writes into the directory given the links of tests/ogg_links.sh (made
with sox and oggenc) and the chained streams that scripts/oggshapes.py
makes of them, N links or streams in the large ones; then says "ready"."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "scripts"))
import oggshapes  # noqa: E402

out, n = sys.argv[1], int(sys.argv[2])
with tempfile.TemporaryDirectory() as links:
    subprocess.run(["sh", os.path.join(here, "..", "ogg_links.sh"), links], check=True)
    for name in ("link1.ogg", "link3.ogg", "tiny.ogg"):
        shutil.copy(os.path.join(links, name), out)
    oggshapes.write(links, out, n)
print("ready", flush=True)
