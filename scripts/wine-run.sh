#!/bin/sh
# wine-run.sh PREFIX PROGRAM ARGS...: runs a Windows program under wine in
# the private prefix PREFIX (made on first use, kept in the build tree),
# with the null graphics driver, no debugger on a crash, and one persistent
# wineserver; scripts/wine-stop.sh PREFIX ends that server.
# NYD_WINEDRIVER=x11 makes a prefix with the X11 graphics driver instead
# (windows and OpenGL on $DISPLAY), unmanaged: without a window manager a
# managed window's DestroyWindow waits about 2 s for one. The driver is
# chosen when the prefix is made; a prefix keeps it.
export WINEPREFIX="$1"
shift
# No Mono or Gecko (their installers would wait for a click); a caller's
# own overrides (a test's helper DLLs) are kept after these.
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/nyd-ready" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "${NYD_WINEDRIVER:-null}" /f \
      </dev/null >/dev/null 2>&1 9>&-
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
    # A crash would open wine's debugger and wait for ever.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f \
      </dev/null >/dev/null 2>&1 9>&-
    touch "$WINEPREFIX/nyd-ready"
  fi
  # Tahoma from fonts-wine, which this wine does not find in its data
  # directory: the GDI font tests draw with it, as on Windows.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -f "$fonts/tahoma.ttf" ]; then
    cp /usr/share/wine/fonts/tahoma*.ttf "$fonts/" 9>&-
  fi
  # The first program after a server start launches wine's services, which
  # inherit the caller's pipes and would keep a harness waiting for the end
  # of the output: the server starts here, persistent, with a first program
  # whose output goes nowhere.
  # (Neither may keep the lock's descriptor.)
  if ! wineserver -k0 2>/dev/null; then
    wineserver -p </dev/null >/dev/null 2>&1 9>&-
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
