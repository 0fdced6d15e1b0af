#!/usr/bin/env python3
"""The executable started in a root directory without "boot.nyd" reports the
missing file and ends with status 1 (a failure, not a normal end)."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    exe = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="nydnoboot-")
    try:
        env = dict(os.environ, NYD_HOME=root)
        p = subprocess.run([exe], cwd=root, env=env, capture_output=True, timeout=60)
        err = p.stderr.decode("latin-1")
        if p.returncode != 1 or "cannot open file boot.nyd" not in err:
            print("FAIL: status %d\n--- standard error\n%s" % (p.returncode, err[-4000:]))
            return 1
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
