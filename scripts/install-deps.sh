#!/bin/sh
# Installs every package that building and testing need (Debian 12, as root).
# Harmless to run again: it installs only what is missing.
set -e
PACKAGES="build-essential cmake ninja-build git python3 time pkg-config libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev"
# The codecs' libraries.
PACKAGES="$PACKAGES libpng-dev libjpeg62-turbo-dev libgif-dev libogg-dev libvorbis-dev libmp3lame-dev libsoundtouch-dev"
# The Ogg tests' chained streams are made with sox and oggenc.
PACKAGES="$PACKAGES sox vorbis-tools"
# The display builds, and the X server with software OpenGL that their tests run on.
PACKAGES="$PACKAGES libx11-dev libxext-dev libgl-dev libglu1-mesa-dev libxtst-dev xvfb xauth libgl1-mesa-dri libglx-mesa0"
# nydwin, cross-compiled with mingw-w64 and tested under wine (wine runs
# 64-bit programs itself; googletest is built from /usr/src/googletest).
PACKAGES="$PACKAGES g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine libz-mingw-w64-dev"
# Its SQL tests: wine's odbc32 calls the system's ODBC driver manager (only
# recommended by wine), here with SQLite's driver.
PACKAGES="$PACKAGES libodbc2 unixodbc libsqliteodbc"
# wine's own fonts (Tahoma...), which the GDI font tests draw with.
PACKAGES="$PACKAGES fonts-wine"
# What wine's X11 graphics driver loads at run time (the GUI tests run nydwin's
# windows and WGL on Xvfb), which wine only recommends: its optional X
# libraries, and Mesa's OpenGL for WGL.
PACKAGES="$PACKAGES libxrandr2 libxi6 libxcursor1 libxfixes3 libxrender1 libxinerama1 libxcomposite1 libxxf86vm1"
PACKAGES="$PACKAGES libgl1 libgl1-mesa-dri"
# Its codec libraries, cross-built from Debian's source packages
# (scripts/mingw-libs.sh): dpkg-source and the tools of their builds.
PACKAGES="$PACKAGES dpkg-dev debian-archive-keyring make"
# nydwin's sound tests: ALSA's library and configuration, whose file and
# null devices stand in for a sound card (tests/win/sound_test.py).
PACKAGES="$PACKAGES libasound2 libasound2-data"
# The peers of the whole-program benchmarks, and strace for the system calls
# of bench/gl_calls.sh: only for `make bench`.
[ "$1" = bench ] && PACKAGES="$PACKAGES lua5.4 ocaml-nox strace"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
