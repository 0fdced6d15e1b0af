#!/usr/bin/env python3
"""Runs one sound test of tests/langwin on nydwin under wine, against sound
devices of the test's own: an ALSA configuration private to the run whose
default device writes what is played to a file and reads what is recorded
from another (ALSA's file plugin over its null device; no real device is
touched).

    sound_test.py PREFIX NYDWIN TEST.nyd

The prefix is the sound tests' own (wine's audio driver set to ALSA). The
test runs through tests/lang/run_lang_test.py, so its `// expect:` lines
hold as there; besides:
  // played: LEFT RIGHT    what reached the playback file, read as 16-bit
                           stereo at 48000 frames a second, its silent
                           stretches left out: the peak of each channel
                           (0: silent) and, for a sounding channel, a 1 kHz
                           tone
  // played-frames: N      the frames of sound in the playback file
  // played-gaps: N        the silent stretches (two silent frames or more)
                           between the first and the last frame of sound
The recording file holds a 1 kHz tone at 48000 frames a second, 32-bit
stereo (the device converts to what is asked): left at a peak of 16000,
right at 8000, in the 16-bit scale.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "..", "scripts", "wine-run.sh")
STOPPER = os.path.join(HERE, "..", "..", "scripts", "wine-stop.sh")
LANGTEST = os.path.join(HERE, "..", "lang", "run_lang_test.py")
RATE, FREQ = 48000, 1000

ASOUNDRC = """pcm.!default {
  type asym
  playback.pcm { type file slave.pcm "null" file "%(dir)s/played.raw" format "raw" }
  # Through a conversion: only then does the file plugin read its input
  # file in pieces that the device's buffer holds.
  capture.pcm {
    type plug
    slave { pcm { type file slave.pcm "null" file "/dev/null" infile "%(dir)s/recorded.raw" format "raw" } format S32_LE }
  }
}
"""


def prepare_prefix(prefix):
    """wine's audio driver set to ALSA once (no sound server is asked)."""
    ready = os.path.join(prefix, "nyd-sound-ready")
    if os.path.exists(ready):
        return
    subprocess.run([RUNNER, prefix, "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Audio", "/d", "alsa", "/f"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # Kept running, the server that made the prefix left the first program
    # that opened a sound device unable to end, past any time limit; one
    # started after the driver is set (by the next program) does not.
    subprocess.run([STOPPER, prefix], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    open(ready, "w").close()


def tone_file(path, seconds):
    frames = []
    for i in range(RATE * seconds):
        s = math.sin(2 * math.pi * FREQ * i / RATE)
        frames.append(struct.pack("<ii", round(16000 * s) << 16, round(8000 * s) << 16))
    with open(path, "wb") as f:
        f.write(b"".join(frames))


def channel_check(samples, want):
    """None when the channel has the wanted peak (and a 1 kHz tone)."""
    peak = max((abs(v) for v in samples), default=0)
    if want == 0:
        return None if peak == 0 else "peak %d, expected silence" % peak
    if abs(peak - want) > want * 0.02:
        return "peak %d, expected %d" % (peak, want)
    # Rising zero crossings over whole periods.
    rises = sum(1 for a, b in zip(samples, samples[1:]) if a < 0 <= b)
    seconds = len(samples) / RATE
    if seconds == 0:
        return "no sound"
    freq = rises / seconds
    if abs(freq - FREQ) > FREQ * 0.03:
        return "a tone of %.1f Hz, expected %d" % (freq, FREQ)
    return None


def sounding(samples):
    """The stereo frames of what was played less every silent stretch (two
    silent frames or more): the device's file holds whatever silence wine
    wrote when it found no data in time, but the tone, whose periods begin
    on a buffer's start, has only single silent frames."""
    frames = list(zip(samples[0::2], samples[1::2]))
    kept, run = [], []
    for f in frames:
        if f == (0, 0):
            run.append(f)
            continue
        if len(run) == 1 and kept:
            kept += run
        run = []
        kept.append(f)
    return kept


def gaps(samples):
    """The silent stretches of two frames or more between sounding frames."""
    frames = list(zip(samples[0::2], samples[1::2]))
    count, run, heard = 0, 0, False
    for f in frames:
        if f == (0, 0):
            run += 1
            continue
        if heard and run >= 2:
            count += 1
        heard, run = True, 0
    return count


def check_played(path, text):
    failures = []
    data = open(path, "rb").read() if os.path.exists(path) else b""
    samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 4 * 4])
    tone = sounding(samples)
    period = RATE // FREQ
    m = re.search(r"//\s*played-frames:\s*(\d+)", text)
    if m:
        # Rounded up to whole periods: each stretch lost its first frame.
        frames = (len(tone) + period - 1) // period * period
        if frames != int(m.group(1)):
            failures.append("played %d frames of sound, expected %s" % (frames, m.group(1)))
    m = re.search(r"//\s*played-gaps:\s*(\d+)", text)
    if m and gaps(samples) != int(m.group(1)):
        failures.append("%d gaps of silence in the sound, expected %s" % (gaps(samples), m.group(1)))
    m = re.search(r"//\s*played:\s*(\d+)\s+(\d+)", text)
    if m:
        if not tone:
            failures.append("nothing but silence was played")
        for name, chan, want in (("left", [f[0] for f in tone], int(m.group(1))),
                                 ("right", [f[1] for f in tone], int(m.group(2)))):
            why = channel_check(chan, want) if tone else None
            if why:
                failures.append("%s channel: %s" % (name, why))
    return failures


def main():
    prefix, nydwin, test = sys.argv[1:4]
    prepare_prefix(prefix)
    text = open(test, encoding="latin-1").read()
    work = tempfile.mkdtemp(prefix="nydsound-")
    try:
        conf = os.path.join(work, "asoundrc")
        with open(conf, "w") as f:
            f.write(ASOUNDRC % {"dir": work})
        tone_file(os.path.join(work, "recorded.raw"), 2)
        # The machine's own configuration, then ours over its default
        # device; nothing of the user's.
        env = dict(os.environ, ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:" + conf, PULSE_SERVER="none")
        p = subprocess.run([sys.executable, LANGTEST, "--wine", prefix, nydwin, test], env=env)
        if p.returncode != 0:
            return p.returncode
        failures = check_played(os.path.join(work, "played.raw"), text)
        if failures:
            print("FAIL: " + test)
            for f in failures:
                print(f)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
