# Sourced by the web build's scripts: sets up Debian's emscripten to build
# into a cache outside the clone.
#   MOTOS_WEB_CACHE     cache root (default ~/.cache/motos-web)
#   MOTOS_WEB_DEPS_KEY  names the prefix by hand (for work on web/deps.sh)
# Exports EM_CACHE, NODE_PATH, MOTOS_WEB_CACHE, MOTOS_WEB_KEY and
# MOTOS_WEB_PREFIX (where web/deps.sh installs the libraries).

MOTOS_WEB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export MOTOS_WEB_CACHE=${MOTOS_WEB_CACHE:-${HOME:-/tmp}/.cache/motos-web}

if ! command -v emcc >/dev/null 2>&1; then
  echo "web/env.sh: emcc not found; install Debian's emscripten (./run web build does)" >&2
  return 1 2>/dev/null || exit 1
fi

# Debian's emscripten runs node without Debian's node modules (acorn, terser):
# without this every optimised link fails.
export NODE_PATH=/usr/share/nodejs

# The system's emscripten cache is read-only and frozen. Ours is a tree of
# links to its prebuilt libraries, so nothing is rebuilt, and it can take the
# variants the system does not ship. Seeded again when the toolchain changes.
_motos_sys_cache=/usr/share/emscripten/cache
_motos_em_id="$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null)|$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null)|$(clang --version 2>/dev/null | head -n 1)"
export MOTOS_EM_VERSION=$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null)
export EM_CACHE=$MOTOS_WEB_CACHE/emcache
export EM_FROZEN_CACHE=0
if [ "$(cat "$EM_CACHE/.motos-seed" 2>/dev/null)" != "$_motos_em_id" ]; then
  # Made aside and moved in whole: another build may source this meanwhile.
  mkdir -p "$MOTOS_WEB_CACHE"
  _motos_new=$(mktemp -d "$MOTOS_WEB_CACHE/.emcache.XXXXXX")
  if [ -d "$_motos_sys_cache/sysroot" ]; then
    cp -rs "$_motos_sys_cache/sysroot" "$_motos_new/sysroot"
    [ -e "$_motos_sys_cache/sysroot_install.stamp" ] && cp "$_motos_sys_cache/sysroot_install.stamp" "$_motos_new/"
  fi
  printf '%s\n' "$_motos_em_id" >"$_motos_new/.motos-seed"
  if [ "$(cat "$EM_CACHE/.motos-seed" 2>/dev/null)" != "$_motos_em_id" ]; then
    rm -rf "$EM_CACHE"
    mv -T "$_motos_new" "$EM_CACHE" 2>/dev/null || rm -rf "$_motos_new"
  else
    rm -rf "$_motos_new"
  fi
  unset _motos_new
fi

# ccache inside emcc (it wraps each clang compile), cache outside the clone.
if command -v ccache >/dev/null 2>&1 && [ -z "${MOTOS_NO_CCACHE:-}" ]; then
  export EM_COMPILER_WRAPPER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-${HOME:-/tmp}/.cache/motos-ccache}
fi

# The prefix is keyed by the sources' versions, the toolchain and the recipe
# (web/deps.sh and web/deps/), so any change builds a fresh one.
_motos_recipe=$({ cat "$MOTOS_WEB_ROOT/web/deps.sh"; find "$MOTOS_WEB_ROOT/web/deps" -type f -print0 | LC_ALL=C sort -z | xargs -0 cat; } | sha256sum | cut -c1-12)
_motos_sources=$(cat "$MOTOS_WEB_ROOT/web/deps/versions" 2>/dev/null | sha256sum | cut -c1-8)
_motos_tool=$(printf '%s' "$_motos_em_id" | sha256sum | cut -c1-8)
export MOTOS_WEB_KEY=${MOTOS_WEB_DEPS_KEY:-"em$MOTOS_EM_VERSION-${_motos_tool}-${_motos_sources}-${_motos_recipe}"}
export MOTOS_WEB_PREFIX=$MOTOS_WEB_CACHE/deps-$MOTOS_WEB_KEY
unset _motos_sys_cache _motos_em_id _motos_recipe _motos_sources _motos_tool

# emcmake's toolchain looks for packages only below the sysroot: the prefix
# appears there as well, so -DCMAKE_PREFIX_PATH=$MOTOS_WEB_PREFIX is enough.
mkdir -p "$EM_CACHE/sysroot$(dirname "$MOTOS_WEB_PREFIX")"
ln -sfn "$MOTOS_WEB_PREFIX" "$EM_CACHE/sysroot$MOTOS_WEB_PREFIX"
# pkg-config under emconfigure/emcmake reads this path beside the sysroot's.
export EM_PKG_CONFIG_PATH=$MOTOS_WEB_PREFIX/lib/pkgconfig
export MOTOS_WEB_CMAKE_ARGS="-DCMAKE_PREFIX_PATH=$MOTOS_WEB_PREFIX -DCMAKE_FIND_ROOT_PATH=$MOTOS_WEB_PREFIX"
