#!/bin/sh
# Two small tcpSend calls in a row against one (bench/programs/small_sends.nyd):
# the round trip of a 6-byte message, a 2-byte header and a 4-byte payload
# (a WebSocket ping), sent in one call or in two, between two connections of
# one program over 127.0.0.1; the peer answers once it holds the whole
# message. The VM leaves Nagle's algorithm on, so the second of two small
# sends waits for the acknowledgement of the first, which the peer's system
# delays. Median, least and most of ROUNDS round trips (20 by default), in
# ms. A nydwin.exe runs under wine.
# Usage: bench/sockets_small_sends.sh path/to/nydcon [more executables...]
set -e
[ $# -ge 1 ] || { echo "usage: sockets_small_sends.sh EXE..." >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
ROUNDS=${ROUNDS:-20}
port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
for exe in "$@"; do
  for mode in -one -two; do
    printf "%-40s " "$exe"
    sh "$HERE/run_nyd.sh" "$exe" "$HERE/programs/small_sends.nyd" $mode "$ROUNDS" "$(port)" | grep sends
  done
done
