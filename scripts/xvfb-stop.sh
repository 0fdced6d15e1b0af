#!/bin/sh
# Stops the X server that xvfb-start.sh started for this state directory.
dir=$1
if [ -s "$dir/pid" ]; then
  kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -f "$dir/pid" "$dir/display"
fi
exit 0
