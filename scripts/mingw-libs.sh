#!/bin/sh
# The codec libraries of nydwin, cross-built for x86_64-w64-mingw32 from
# Debian's source packages (bookworm, with Debian's patches applied) and
# installed static into a prefix cached outside the clone:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/nydel-mingw/<key>
# The key is a hash of this recipe, the toolchain file, the compiler and the
# source versions, so a changed recipe or a new Debian version builds a new
# prefix and an unchanged one is found again at once.
# Prints the prefix on stdout (the build's log goes to stderr).
#
# Use: scripts/mingw-libs.sh [jobs]       (jobs default 4; the seven
#      libraries build in four lanes side by side, each at jobs/2)
# Env: NYD_MINGW_CACHE  the cache directory instead of the default
#
# apt works on lists and a state directory of its own: the machine's package
# lists are left untouched and no root is needed. zlib is Debian's own mingw
# build (libz-mingw-w64-dev, see scripts/install-deps.sh).
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
HOST=x86_64-w64-mingw32
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
JOBS=${1:-4}
LANEJOBS=$(( JOBS > 3 ? JOBS / 2 : 1 ))
CACHE=${NYD_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nydel-mingw}
APTDIR=$CACHE/apt
SOURCES="libpng1.6 libjpeg-turbo giflib libogg libvorbis lame soundtouch"
ZLIB=/usr/$HOST/lib/libz.a

log() { echo "mingw-libs: $*" >&2; }
die() { log "$*"; exit 1; }

[ -f "$ZLIB" ] || die "no $ZLIB: install libz-mingw-w64-dev (scripts/install-deps.sh)"
command -v $HOST-gcc-posix >/dev/null || die "no $HOST-gcc-posix (scripts/install-deps.sh)"
command -v dpkg-source >/dev/null || die "no dpkg-source: install dpkg-dev (scripts/install-deps.sh)"

mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$APTDIR/etc/parts.d"
# One run at a time: a second waits and then finds the first one's prefix.
exec 9>"$CACHE/lock"
flock 9

# apt with its own sources list (source packages only) and state.
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$APTDIR/etc/sources.list"
touch "$APTDIR/status"
APTOPTS="-o Dir::Etc::SourceList=$APTDIR/etc/sources.list -o Dir::Etc::SourceParts=$APTDIR/etc/parts.d
 -o Dir::State=$APTDIR -o Dir::State::Lists=$APTDIR/lists -o Dir::State::status=$APTDIR/status
 -o Dir::Cache=$APTDIR/cache -o Debug::NoLocking=1 -o APT::Sandbox::User=$(id -un)"
apt_update() {
  log "reading Debian's source lists"
  # shellcheck disable=SC2086
  apt-get -q $APTOPTS update >&2 || die "apt-get update failed"
  touch "$APTDIR/updated"
}
# The lists are read again once a day; between times the versions come from
# the lists already there, which keeps a restore from the cache fast.
if [ -z "$(find "$APTDIR" -maxdepth 1 -name updated -mmin -1440)" ]; then
  apt_update
fi

# The newest version of each source package, in one reading of the lists:
# " name=version" for each, in the order of SOURCES.
# shellcheck disable=SC2086
VERSIONS=$(apt-cache $APTOPTS showsrc $SOURCES 2>/dev/null |
  awk '/^Package: /{p=$2} /^Version: /{print p, $2}' | sort -V |
  awk -v want="$SOURCES" '{v[$1] = $2}
    END {n = split(want, w, " "); for (i = 1; i <= n; i++) printf " %s=%s", w[i], (w[i] in v) ? v[w[i]] : ""}')
case "$VERSIONS " in *"= "*) die "a source package is missing from the lists:$VERSIONS" ;; esac
ZLIBVER=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null || echo unknown)
KEY=$( { cat "$0" "$TOOLCHAIN"; echo "$VERSIONS zlib=$ZLIBVER"; $HOST-gcc-posix -dumpversion; } |
       sha256sum | cut -c1-16)
PREFIX=$CACHE/$KEY
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

log "building into $PREFIX:$VERSIONS"
rm -rf "$PREFIX"
WORK=$CACHE/work.$KEY
rm -rf "$WORK"
mkdir -p "$WORK" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
trap 'rm -rf "$WORK"' EXIT

# Only the new prefix is seen by pkg-config: never the machine's own files.
export PKG_CONFIG=pkg-config PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib
export CFLAGS="-O2" CXXFLAGS="-O2" CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib"

# fetch package: downloads the source package and unpacks it with Debian's
# patches; prints the source tree.
fetch() {
  mkdir -p "$WORK/dl-$1"
  (cd "$WORK/dl-$1" && {
    # shellcheck disable=SC2086
    apt-get -q $APTOPTS source --download-only "$1" >&2 ||
      { apt_update && apt-get -q $APTOPTS source --download-only "$1" >&2; }
  }) || die "cannot fetch the source of $1"
  dsc=$(ls "$WORK/dl-$1"/*.dsc | head -1)
  dpkg-source --no-check -x "$dsc" "$WORK/$1" >&2 || die "cannot unpack $dsc"
  echo "$WORK/$1"
}

timed() {
  t0=$(date +%s%N)
  "$@"
  ms=$((($(date +%s%N) - t0) / 1000000))
  log "$1 took $((ms / 1000)).$(printf %03d $((ms % 1000))) s"
}

cmake_build() { # source dir, options...
  src=$1; shift
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" >&2
  cmake --build "$src/_build" -j "$LANEJOBS" >&2
  cmake --install "$src/_build" >&2
}

autotools_build() { # source dir, configure options...
  src=$1; shift
  (cd "$src" && ./configure -q --build="$(gcc -dumpmachine)" --host=$HOST --prefix="$PREFIX" \
       --disable-shared --enable-static --disable-dependency-tracking "$@" >&2 &&
     make -s -j "$LANEJOBS" >&2 && make -s install >&2)
}

libpng() {
  src=$(fetch libpng1.6)
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$ZLIB" -DZLIB_INCLUDE_DIR=/usr/$HOST/include
}

libjpeg() {
  src=$(fetch libjpeg-turbo)
  cmake_build "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF
}

# giflib: its library is eight C files; its Makefile wants a Unix system.
giflib() {
  src=$(fetch giflib)
  (cd "$src" &&
     for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
       $CC $CFLAGS -c $f.c -o $f.o &
     done && wait &&
     $AR rcs "$PREFIX/lib/libgif.a" dgif_lib.o egif_lib.o gifalloc.o gif_err.o gif_font.o gif_hash.o \
       openbsd-reallocarray.o quantize.o &&
     cp gif_lib.h "$PREFIX/include/") || die "giflib failed"
}

libogg() {
  src=$(fetch libogg)
  autotools_build "$src"
}

libvorbis() {
  src=$(fetch libvorbis)
  autotools_build "$src" --disable-docs --disable-examples --disable-oggtest
}

# LAME's library with its decoder (hip_decode_*), without the front end.
lame() {
  src=$(fetch lame)
  autotools_build "$src" --disable-frontend --disable-gtktest --disable-analyzer-hooks \
    --enable-decoder --disable-rpath
}

# SoundTouch with float samples, without its command-line program.
soundtouch() {
  src=$(fetch soundtouch)
  cmake_build "$src" -DINTEGER_SAMPLES=OFF -DSOUNDSTRETCH=OFF -DSOUNDTOUCH_DLL=OFF -DOPENMP=OFF \
    -DBUILD_SHARED_LIBS=OFF
}

# Four lanes side by side: most of the time goes to configure steps, which
# run one compiler at a time. Vorbis needs Ogg in the prefix first.
lane() {
  for b in "$@"; do timed $b; done
}
pids=""
for l in "libogg libvorbis" "lame" "libpng giflib" "libjpeg soundtouch"; do
  name=$(echo "$l" | tr ' ' -)
  # shellcheck disable=SC2086
  lane $l >"$WORK/$name.log" 2>&1 &
  pids="$pids $!:$name"
done
failed=""
for p in $pids; do
  wait "${p%%:*}" || failed="$failed ${p#*:}"
  grep '^mingw-libs: .* took' "$WORK/${p#*:}.log" >&2 || true
done
if [ -n "$failed" ]; then
  for f in $failed; do tail -40 "$WORK/$f.log" >&2; done
  die "failed:$failed"
fi
# libtool's records hold paths of the build; the static archives need none.
find "$PREFIX" -name '*.la' -delete
rm -rf "$PREFIX/share/doc" "$PREFIX/share/man" "$PREFIX/bin"
echo "$VERSIONS zlib=$ZLIBVER" >"$PREFIX/.complete"
log "done: $PREFIX"
echo "$PREFIX"
