#!/usr/bin/env bash
# Builds the web build's libraries with Debian's emscripten, from Debian's
# source packages (web/deps/versions), into one prefix in the cache:
#   ${MOTOS_WEB_CACHE:-~/.cache/motos-web}/deps-<key>
# A complete prefix (marked by .complete, written last) is reused as it is;
# a half-built one is resumed, library by library. The prefix is the last
# line of stdout.
#   MOTOS_WEB_JOBS   parallel jobs (default: all cores)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=web/env.sh
source "$HERE/env.sh"

P=$MOTOS_WEB_PREFIX
JOBS=${MOTOS_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
SRC=$MOTOS_WEB_CACHE/src
B=$MOTOS_WEB_CACHE/build-$MOTOS_WEB_KEY
STAMPS=$P/.stamps

say() { echo "web/deps: $*" >&2; }

# Every object is built with atomics and bulk memory (-pthread): a wasm module
# with shared memory cannot link one that lacks them.
export CFLAGS="-O2 -pthread"
export CXXFLAGS="-O2 -pthread"
export CPPFLAGS="-I$P/include"
export LDFLAGS="-L$P/lib -pthread"
# emconfigure/emcmake point pkg-config at the sysroot and add this path.
export EM_PKG_CONFIG_PATH=$P/lib/pkgconfig
export PKG_CONFIG_LIBDIR=$P/lib/pkgconfig
export PKG_CONFIG_PATH=

# --- sources ---------------------------------------------------------------

# Version of a source package in web/deps/versions.
pinned() { awk -v p="$1" '$1 == p { print $2 }' "$HERE/deps/versions"; }

# Downloads Debian's source of $1 into $SRC once (the .dsc and its
# tarballs, some 55 MB for all: unpacked they would be ten times that);
# prints the directory.
fetch() {
  local pkg=$1 ver dir dl rc=0
  ver=$(pinned "$pkg")
  dir=$SRC/$pkg-${ver//:/_}
  if [ ! -f "$dir/.fetched" ]; then
    dl=$(mktemp -d "$SRC/.dl-$pkg.XXXXXX")
    (cd "$dl" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null 2>"$dl/.err") || rc=$?
    if [ $rc -ne 0 ]; then
      # The archive moved on (a security update): take what it has now.
      say "$pkg $ver is no longer in the archive; using its current source"
      (cd "$dl" && apt-get source --download-only -qq "$pkg" >/dev/null 2>"$dl/.err") || {
        cat "$dl/.err" >&2
        say "cannot download the source of $pkg: is deb-src enabled? (./run web build enables it)"
        return 1
      }
    fi
    rm -f "$dl/.err"
    (cd "$dl" && ls ./*.dsc) | sed 's|^\./||' >"$dl/.fetched"
    rm -rf "$dir"
    mv "$dl" "$dir"
  fi
  echo "$dir"
}

# $1's source, Debian's patches applied, fresh in the build tree; prints its
# path. (Unpacked in one go, the timestamps keep automake from trying to
# regenerate itself.)
fresh_copy() {
  local pkg=$1 src dst
  src=$(fetch "$pkg")
  dst=$B/$pkg
  rm -rf "$dst"
  dpkg-source -x "$src/$(cat "$src/.fetched")" "$dst" >/dev/null
  echo "$dst"
}

done_() { [ -f "$STAMPS/$1" ]; }
mark() { local v; v=$(pinned "$1"); cat "$SRC/$1-${v//:/_}/.fetched" >"$STAMPS/$1"; }

cmake_build() { # SRCDIR BUILDDIR [cmake args...]
  local s=$1 d=$2
  shift 2
  emcmake cmake -S "$s" -B "$d" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_PREFIX_PATH="$P" -DCMAKE_FIND_ROOT_PATH="$P" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
    -DCMAKE_C_FLAGS_RELEASE="" -DCMAKE_CXX_FLAGS_RELEASE="" "$@"
  cmake --build "$d" -j"$JOBS"
  cmake --install "$d"
}

# Runs build_$1 once, its output in $B/$1.log.
step() {
  local pkg=$1 t0
  done_ "$pkg" && return 0
  t0=$(date +%s)
  say "building $pkg"
  # A shell of its own, so errexit stops the build at its first failing
  # command (it is off in functions called under && or if).
  if ! bash "$HERE/deps.sh" --step "$pkg" >"$B/$pkg.log" 2>&1; then
    tail -n 40 "$B/$pkg.log" | cut -c1-300 >&2
    say "building $pkg failed; its log: $B/$pkg.log"
    return 1
  fi
  mark "$pkg"
  say "built $pkg in $(($(date +%s) - t0)) s"
}

# --- the libraries -----------------------------------------------------------

build_zlib() {
  local s
  s=$(fresh_copy zlib)
  cd "$s"
  emconfigure ./configure --static --prefix="$P"
  emmake make -j"$JOBS" libz.a
  emmake make install
}

build_libpng1_6() {
  local s
  s=$(fresh_copy libpng1.6)
  cmake_build "$s" "$s/_b" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$P/lib/libz.a" -DZLIB_INCLUDE_DIR="$P/include"
}

build_freetype() {
  local s
  s=$(fresh_copy freetype)
  # Its own copy of zlib must not be used: the built one is.
  cmake_build "$s" "$s/_b" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DZLIB_LIBRARY="$P/lib/libz.a" -DZLIB_INCLUDE_DIR="$P/include"
}

build_harfbuzz() {
  local s
  s=$(fresh_copy harfbuzz)
  cmake_build "$s" "$s/_b" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF \
    -DHB_BUILD_TESTS=OFF -DFREETYPE_LIBRARY="$P/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2"
}

# SDL2's configure runs some 160 checks, each a link with emcc (minutes on
# two cores). Their results for this toolchain and version are kept in
# web/deps/ and given to CMake as an initial cache; without one (another
# toolchain) every check runs, and the results land in $B/libsdl2.checks.cmake.
sdl2_checks() { echo "$HERE/deps/libsdl2-$(pinned libsdl2)-em$MOTOS_EM_VERSION.checks.cmake"; }
write_checks() { # CMAKE_BUILD_DIR
  grep -E '^(HAVE_[A-Za-z0-9_]*|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=' "$1/CMakeCache.txt" |
    sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
}

build_libsdl2() {
  local s seed
  s=$(fresh_copy libsdl2)
  seed=$(sdl2_checks)
  [ -f "$seed" ] || seed=
  # Only what a browser page uses: the emscripten video and audio drivers,
  # threads, timers, the file system. No joystick, haptic or sensor.
  cmake_build "$s" "$s/_b" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=ON -DSDL_THREADS=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
    -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_LOCALE=ON \
    -DSDL_OFFSCREEN=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=ON ${seed:+-C "$seed"}
  [ -n "$seed" ] || write_checks "$s/_b" >"$B/libsdl2.checks.cmake"
}

# SDL2's CMake file names its static-only build SDL2::SDL2 as well; its
# satellites' files do not. The same names as Debian's shared builds let the
# game link one set of names everywhere.
alias_static() { # NAME (SDL2_ttf)
  cat >>"$P/lib/cmake/$1/$1Config.cmake" <<X

# Added by motos' web/deps.sh: the name of the shared build for this static one.
if(TARGET $1::$1-static AND NOT TARGET $1::$1)
  add_library($1::$1 INTERFACE IMPORTED)
  set_target_properties($1::$1 PROPERTIES INTERFACE_LINK_LIBRARIES "$1::$1-static")
endif()
X
}

build_libsdl2_ttf() {
  local s
  s=$(fresh_copy libsdl2-ttf)
  cmake_build "$s" "$s/_b" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=ON \
    -DFREETYPE_LIBRARY="$P/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$P/include/freetype2"
  alias_static SDL2_ttf
}

build_libsdl2_image() {
  local s
  s=$(fresh_copy libsdl2-image)
  # The game's art is SVG (the built-in nanosvg); PNG (screenshots, art
  # that is not SVG) through libpng, as on the desktop. (With the built-in
  # stb reader instead, its installed CMake file still asks for libpng.)
  cmake_build "$s" "$s/_b" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_AVIF=OFF
  alias_static SDL2_image
}

build_libsdl2_mixer() {
  local s
  s=$(fresh_copy libsdl2-mixer)
  # The game's sounds are WAV.
  cmake_build "$s" "$s/_b" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF
  alias_static SDL2_mixer
}

build_sqlite3() {
  local s
  s=$(fresh_copy sqlite3)
  mkdir -p "$s/_b"
  cd "$s/_b"
  # Its generators (lemon, mkkeywordhash) run here: built with the host's cc.
  # (--build too: emcc's test programs run under node, which would pass for
  # a native build.)
  BUILD_CC=cc BUILD_CFLAGS=-O2 emconfigure ../configure --build="$(cc -dumpmachine)" \
    --host=wasm32-unknown-emscripten --prefix="$P" \
    --disable-shared --enable-static --disable-tcl --disable-readline \
    --disable-load-extension --enable-threadsafe
  # Debian's Makefile links lemon like the library: build it for this machine.
  cc -O2 -o lemon ../tool/lemon.c
  cp ../tool/lempar.c .
  emmake make -j"$JOBS" libsqlite3.la sqlite3.h sqlite3.pc
  emmake make lib_install
  install -m 0644 sqlite3.h ../src/sqlite3ext.h "$P/include/"
  install -m 0644 sqlite3.pc "$P/lib/pkgconfig/"
}

build_libsodium() {
  local s
  s=$(fresh_copy libsodium)
  cd "$s"
  ./autogen.sh -s
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$P" \
    --disable-shared --enable-static --disable-ssp --disable-asm --disable-pie
  emmake make -j"$JOBS"
  emmake make install
}

build_fribidi() {
  local s
  s=$(fresh_copy fribidi)
  cd "$s"
  # Its config.sub predates wasm32.
  cp /usr/share/misc/config.sub /usr/share/misc/config.guess . 2>/dev/null ||
    cp /usr/share/automake-1.*/config.sub /usr/share/automake-1.*/config.guess .
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$P" \
    --disable-shared --enable-static --disable-docs
  emmake make -j"$JOBS" -C lib
  emmake make -C lib install
  emmake make install-pkgconfigDATA
}

build_nlohmann_json3() {
  local s
  s=$(fresh_copy nlohmann-json3)
  cmake_build "$s" "$s/_b" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# Links and runs a program with every library, found the way the game finds
# them (web/deps/check).
build_check() {
  local d=$B/check
  rm -rf "$d"
  emcmake cmake -S "$HERE/deps/check" -B "$d" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_FIND_ROOT_PATH="$P"
  cmake --build "$d"
  # This emscripten's node loader takes node's own fetch for a browser's.
  (cd "$d" && node --no-experimental-fetch check.js)
}

if [ "${1:-}" = "--step" ]; then
  "build_$(tr -- '-.' '__' <<<"$2")"
  exit 0
fi

mkdir -p "$MOTOS_WEB_CACHE"
# One build of a prefix at a time; a second caller waits, then reuses it.
exec 9>"$MOTOS_WEB_CACHE/deps.lock"
if ! flock -n 9; then
  say "another build of the libraries is running; waiting for it"
  flock 9
fi

if [ -f "$P/.complete" ]; then
  echo "$P"
  exit 0
fi

START=$(date +%s)
# The steps run in shells of their own: they build into this prefix even if
# web/ changes meanwhile.
export MOTOS_WEB_DEPS_KEY=$MOTOS_WEB_KEY
mkdir -p "$P/include" "$P/lib/pkgconfig" "$STAMPS" "$B" "$SRC"

# Independent chains run side by side: configure scripts use one core, so on
# two cores this roughly halves the time.
chain_fonts() { step zlib && step libpng1.6 && step freetype && step harfbuzz; }
chain_sdl() { step libsdl2 && step libsdl2-mixer; }
chain_text() { step fribidi && step nlohmann-json3; }

for p in $(awk '!/^#/ && NF { print $1 }' "$HERE/deps/versions"); do
  fetch "$p" >/dev/null
done
pids=()
chain_fonts & pids+=($!)
chain_sdl & pids+=($!)
chain_text & pids+=($!)
step sqlite3 & pids+=($!)
step libsodium & pids+=($!)
ok=1
for pid in "${pids[@]}"; do wait "$pid" || ok=0; done
# These need both SDL2 and the font or image libraries.
[ $ok -eq 1 ] && step libsdl2-image && step libsdl2-ttf || ok=0
if [ $ok -eq 1 ]; then
  rm -f "$STAMPS/check"
  say "checking the prefix"
  if ! bash "$HERE/deps.sh" --step check >"$B/check.log" 2>&1; then
    tail -n 40 "$B/check.log" | cut -c1-300 >&2
    say "a program linked with the libraries does not work; its log: $B/check.log"
    ok=0
  fi
fi
if [ $ok -ne 1 ]; then
  say "the libraries are not complete; run web/deps.sh again to resume"
  exit 1
fi

for f in "$STAMPS"/*; do printf '%s %s\n' "$(basename "$f")" "$(cat "$f")"; done >"$P/versions.txt"
say "all libraries built in $(($(date +%s) - START)) s ($(du -sh "$P" | cut -f1))"
rm -rf "$B"
touch "$P/.complete"
echo "$P"
