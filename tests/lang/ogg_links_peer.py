#!/usr/bin/env python3
"""Writes the chained Ogg streams of tests/ogg_links.sh (made with sox and
oggenc) into the directory given, then says "ready"."""
import os
import subprocess
import sys

script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ogg_links.sh")
subprocess.run(["sh", script, sys.argv[1]], check=True)
print("ready", flush=True)
