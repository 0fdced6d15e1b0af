#!/bin/sh
# Runs a command on the private X server of the state directory given
# (scripts/xvfb-start.sh), with Mesa's software OpenGL. Without a server
# running the command runs with no display at all.
dir=$1
shift
unset DISPLAY
if [ -s "$dir/display" ]; then
  DISPLAY=:$(cat "$dir/display")
  export DISPLAY
fi
LIBGL_ALWAYS_SOFTWARE=1
export LIBGL_ALWAYS_SOFTWARE
exec "$@"
