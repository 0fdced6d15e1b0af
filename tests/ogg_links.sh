#!/bin/sh
# Makes the chained Ogg streams of the Ogg tests, with sox and oggenc, into
# the directory given:
#   link1.ogg       mono, 8000 Hz, 0.5 s (4000 frames)
#   link2.ogg       mono, 22050 Hz, 0.5 s
#   link3.ogg       mono, 8000 Hz, 1 s
#   cut-chain.ogg   the three links, cut inside the third
#   junk-chain.ogg  the first two, then bytes that are not Ogg (a WAV file)
#   rate-cut.ogg    the first two, cut inside the second
#   tiny.ogg        mono, 8000 Hz, 1 ms at the lowest quality (8 frames)
set -e
dir=$1
for tool in sox oggenc; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$dir"
cd "$dir"
link() {
  sox -R -n -r "$2" -c 1 -b 16 "link$1.wav" synth "$3" sine "$4"
  # A serial number of its own, and the same bytes every time.
  oggenc -Q -s "$1" -o "link$1.ogg" "link$1.wav"
}
link 1 8000 0.5 440
link 2 22050 0.5 660
link 3 8000 1 880
sox -R -n -r 8000 -c 1 -b 16 tiny.wav synth 0.001 sine 440
oggenc -Q -q -1 -s 9 -o tiny.ogg tiny.wav
size() { wc -c <"$1"; }
cat link1.ogg link2.ogg link3.ogg | head -c $(($(size link1.ogg) + $(size link2.ogg) + $(size link3.ogg) / 2)) >cut-chain.ogg
cat link1.ogg link2.ogg link3.wav >junk-chain.ogg
cat link1.ogg link2.ogg | head -c $(($(size link1.ogg) + $(size link2.ogg) / 2)) >rate-cut.ogg
