#!/bin/sh
# wine-stop.sh PREFIX: ends the wineserver of a prefix that wine-run.sh
# started (also after a time-out, when a killed program may leave it busy).
export WINEPREFIX="$1"
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
exit 0
