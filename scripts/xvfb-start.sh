#!/bin/sh
# Starts a private X server for the display tests: Xvfb on the first free
# display, 24-bit, kept alive across client disconnections. Writes its pid
# and display number into the state directory given.
set -e
dir=$1
mkdir -p "$dir"
rm -f "$dir/display" "$dir/pid"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$dir/display.tmp" >"$dir/xvfb.log" 2>&1 &
echo $! >"$dir/pid"
i=0
while [ ! -s "$dir/display.tmp" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
mv "$dir/display.tmp" "$dir/display"
echo "Xvfb on :$(cat "$dir/display")"
