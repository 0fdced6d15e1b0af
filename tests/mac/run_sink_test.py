#!/usr/bin/env python3
"""Runs a program through nydmac as a language test (run_lang_test.py, same
keys) with the null output device's samples going to a sink file, then
checks that file. Keys of the test, besides the language test's:
  // env: NAME=VALUE        set for the run (repeatable)
  // sink-ramp: COUNT GAIN  the first COUNT samples are i * GAIN / 32768
  // sink-const: VALUE MIN  the first MIN samples at least are VALUE
  // sink-min: N            the file holds at least N samples
After the ramp or the constant, every sample is silence (0).
Usage: run_sink_test.py run_lang_test.py nydmac test.nyd
"""
import importlib.util
import os
import re
import struct
import sys
import tempfile


def main():
    runner, exe, test = sys.argv[1], sys.argv[2], sys.argv[3]
    text = open(test, encoding="latin-1").read()
    fd, sink = tempfile.mkstemp(prefix="nydsink-")
    os.close(fd)
    os.remove(sink)
    os.environ["NYD_NULLOUTPUT_SINK"] = sink
    os.environ.setdefault("NYD_NULLOUTPUT_SPEEDUP", "8")
    for m in re.finditer(r"//\s*env:[ ]?(\w+)=(.*)$", text, re.M):
        os.environ[m.group(1)] = m.group(2)
    try:
        spec = importlib.util.spec_from_file_location("run_lang_test", runner)
        lang = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(lang)
        sys.argv = [runner, exe, test]
        rc = lang.main()
        if rc:
            return rc
        data = open(sink, "rb").read() if os.path.exists(sink) else b""
        samples = struct.unpack("<%df" % (len(data) // 4), data[: len(data) // 4 * 4])
        failures = []
        start = 0
        m = re.search(r"//\s*sink-ramp:[ ]?(\d+) (\S+)$", text, re.M)
        if m:
            count, gain = int(m.group(1)), float(m.group(2))
            if len(samples) < count:
                failures.append("%d samples, fewer than the ramp's %d" % (len(samples), count))
            for i in range(min(count, len(samples))):
                if samples[i] != i * gain / 32768:
                    failures.append("sample %d is %r, expected %r" % (i, samples[i], i * gain / 32768))
                    break
            start = count
        m = re.search(r"//\s*sink-const:[ ]?(\S+) (\d+)$", text, re.M)
        if m:
            value, least = float(m.group(1)), int(m.group(2))
            while start < len(samples) and samples[start] == value:
                start += 1
            if start < least:
                failures.append("%d samples of %r, fewer than %d" % (start, value, least))
        m = re.search(r"//\s*sink-min:[ ]?(\d+)$", text, re.M)
        if m and len(samples) < int(m.group(1)):
            failures.append("%d samples, fewer than %s" % (len(samples), m.group(1)))
        for i in range(start, len(samples)):
            if samples[i] != 0.0:
                failures.append("sample %d is %r where silence was expected" % (i, samples[i]))
                break
        if failures:
            print("FAIL: sink of " + test)
            for f in failures:
                print(f)
            return 1
        print("sink ok: %d samples" % len(samples))
        return 0
    finally:
        if os.path.exists(sink):
            os.remove(sink)


if __name__ == "__main__":
    sys.exit(main())
