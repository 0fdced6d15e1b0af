#!/bin/sh
# How timers keep to their periods (bench/programs/timer_periods.nyd): one
# timer of each PERIODS (10 and 20 ms by default) runs alone for DURATION s
# (60 by default); the calls, the mean interval between them and the share
# of periods that got no call, with the machine's load average (as noisy as
# the machine is loaded: the figures say how late the process is woken). A
# nydwin.exe runs under wine.
# Usage: bench/timer_periods.sh path/to/nydcon [more executables...]
set -e
[ $# -ge 1 ] || { echo "usage: timer_periods.sh EXE..." >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
DURATION=${DURATION:-60}
for exe in "$@"; do
  for period in ${PERIODS:-10 20}; do
    printf "%-40s " "$exe"
    sh "$HERE/run_nyd.sh" "$exe" "$HERE/programs/timer_periods.nyd" -$period "$DURATION" | grep calls
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
