#!/bin/sh
# run_nyd.sh EXE PROGRAM ARGS...: runs PROGRAM as "boot.nyd" in a root of
# its own on EXE (nydcon, nydx, nydmac, or nydwin.exe under wine in a prefix
# of its own beside it: NYD_WINEDRIVER=x11 for windows), on the private
# display of $NYD_XSTATE when set (scripts/xvfb-start.sh); prints the
# program's standard output. Shared by the measurements of bench/*.sh.
set -e
SCRIPTS=$(cd "$(dirname "$0")/../scripts" && pwd)
exe=$(realpath "$1")
program=$(realpath "$2")
shift 2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$program" "$root/boot.nyd"
x=""
[ -n "$NYD_XSTATE" ] && x="sh $SCRIPTS/xrun.sh $NYD_XSTATE"
case $exe in
  *.exe)
    # nydwin's root is its own directory.
    ln "$exe" "$root/" 2>/dev/null || cp "$exe" "$root/"
    (cd "$root" && NYD_CONSOLE=1 NYD_HIGHADDR=1 $x sh "$SCRIPTS/wine-run.sh" "$(dirname "$exe")/wineprefix-bench${NYD_WINEDRIVER:+-$NYD_WINEDRIVER}" \
      "$root/$(basename "$exe")" "$@" </dev/null 2>/dev/null | tr -d '\r')
    ;;
  *)
    (cd "$root" && NYD_HOME="$root" $x "$exe" "$@" </dev/null 2>/dev/null)
    ;;
esac
