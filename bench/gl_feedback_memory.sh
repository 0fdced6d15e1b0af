#!/bin/sh
# What GL windows drawn in GL_FEEDBACK mode leave behind in Mesa
# (bench/programs/gl_feedback_memory.nyd): the peak and the final resident
# size of nydx or nydmac after COUNTS windows (1, 10 and 300 by default),
# each drawing one point, with and without feedback mode, and destroyed;
# ROUNDS runs of each (3 by default), on a private Xvfb with Mesa's
# software OpenGL.
# Usage: bench/gl_feedback_memory.sh path/to/nydx [path/to/nydmac...]
set -e
[ $# -ge 1 ] || { echo "usage: gl_feedback_memory.sh path/to/nydx..." >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPTS="$HERE/../scripts"
NYD_XSTATE=$(mktemp -d)
export NYD_XSTATE
trap 'sh "$SCRIPTS/xvfb-stop.sh" "$NYD_XSTATE"; rm -rf "$NYD_XSTATE"' EXIT
sh "$SCRIPTS/xvfb-start.sh" "$NYD_XSTATE" >/dev/null
for exe in "$@"; do
  for round in $(seq "${ROUNDS:-3}"); do
    for count in ${COUNTS:-1 10 300}; do
      for mode in "" -feedback; do
        printf "%-40s " "$exe"
        sh "$HERE/run_nyd.sh" "$exe" "$HERE/programs/gl_feedback_memory.nyd" -$count $mode | grep windows
      done
    done
  done
done
