#!/usr/bin/env bash
# Cross-builds Orvane for Windows with MinGW-w64 and runs the Windows tests under Wine.
#
# wxWidgets (wxMSW, static, accessibility on) is built from Debian's own source package once
# and kept in a cache folder outside the checkout, keyed on the source version, the configure
# flags and the compiler, so that later runs (and fresh clones on this machine) reuse it.
#
#   ORVANE_WIN_CACHE   cache folder (default /var/cache/orvane-win)
#   ORVANE_WIN_BUILD   build folder (default build-win in the checkout)
#   ORVANE_WIN_JOBS    parallel jobs (default: all cores under CI, else 4)
#   ORVANE_WIN_STEPS   what to do: any of deps wx build test (default: all of them)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ORVANE_WIN_CACHE:-/var/cache/orvane-win}"
build="${ORVANE_WIN_BUILD:-$here/build-win}"
if [ -n "${ORVANE_WIN_JOBS:-}" ]; then jobs="$ORVANE_WIN_JOBS"
elif [ -n "${CI:-}" ]; then jobs="$(nproc)"
else jobs=4; fi
steps=" ${ORVANE_WIN_STEPS:-deps wx build test} "
host=x86_64-w64-mingw32
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

log() { printf '[build-windows] %s\n' "$*" >&2; }

install_packages() {
  # POSIX-threads compilers: the program uses std::thread.
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                  wine wine64 dpkg-dev cmake ninja-build make xvfb dbus-daemon)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# apt-get source needs a deb-src entry; add one mirroring the system's own suites if none exists.
ensure_deb_src() {
  if apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Version:'; then return; fi
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  local out=/etc/apt/sources.list.d/orvane-deb-src.sources
  local tmp
  tmp="$(mktemp)"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas of the system's suites, turned into deb-src stanzas
    awk -v code="$codename" '
      function flush() {
        if (stanza != "" && isdeb && suites ~ ("(^| )" code "(-|$| )")) {
          print stanza
        }
        stanza = ""; isdeb = 0; suites = ""
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) isdeb = 1; stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ { suites = $0; sub(/^Suites:[[:space:]]*/, "", suites) }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    awk -v code="$codename" '
      $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ ("^" code "(-|$)")) { $1 = "deb-src"; print; break } }
    ' /etc/apt/sources.list >"$tmp.list"
  fi
  if [ -s "$tmp" ]; then
    log "adding deb-src entries for $codename in $out"
    $SUDO install -m 644 "$tmp" "$out"
  fi
  if [ -s "$tmp.list" ]; then
    log "adding deb-src entries for $codename in ${out%.sources}.list"
    $SUDO install -m 644 "$tmp.list" "${out%.sources}.list"
  fi
  rm -f "$tmp" "$tmp.list"
  $SUDO apt-get update -qq
}

# Only what Orvane uses: base and core, static, with the accessibility objects.
# Debian's source package drops the bundled image and XML libraries; Orvane needs none of them.
WX_FLAGS=(--host=$host --disable-shared --enable-accessibility --enable-unicode --with-msw
          --without-zlib --without-libpng --without-libjpeg --without-libtiff --without-expat
          --without-liblzma --with-regex=builtin --without-opengl --disable-svg --disable-xrc
          --disable-html --disable-webview --disable-mediactrl --disable-stc --disable-richtext
          --disable-ribbon --disable-propgrid --disable-aui --disable-debug_info --disable-tests)
WX_ENV=(CC=$host-gcc-posix CXX=$host-g++-posix "CXXFLAGS=-O2" "CFLAGS=-O2")

wx_prefix() {
  local version key
  version="$(apt-cache showsrc wxwidgets3.2 | awk '/^Version:/ {print $2}' | sort -V | tail -1)"
  key="$(printf '%s\n' "$version" "${WX_FLAGS[*]}" "${WX_ENV[*]}" "$($host-g++-posix -dumpfullversion)" \
         | sha256sum | cut -c1-12)"
  echo "$cache/wx-${version//[^0-9A-Za-z.+~-]/_}-$key"
}

build_wx() {
  local prefix
  prefix="$(wx_prefix)"
  if [ -f "$prefix/.complete" ]; then
    log "wxMSW from cache: $prefix"
    return
  fi
  $SUDO mkdir -p "$cache"
  (
    flock 9
    if [ -f "$prefix/.complete" ]; then exit 0; fi
    local start=$SECONDS work
    work="$(mktemp -d "$cache/work.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    log "fetching the wxwidgets3.2 source package into $work"
    (cd "$work" && apt-get source -qq wxwidgets3.2 >/dev/null 2>"$work/source.log") \
      || { cat "$work/source.log" >&2; exit 1; }
    local src
    src="$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'wxwidgets3.2*' | head -1)"
    mkdir -p "$work/obj"
    log "configuring wxMSW (log: $work/obj/config.log)"
    rm -rf "$prefix"
    (cd "$work/obj" && env "${WX_ENV[@]}" "$src/configure" --prefix="$prefix" "${WX_FLAGS[@]}" \
       >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log" >&2; exit 1; }
    log "building wxMSW with -j$jobs"
    (cd "$work/obj" && make -j"$jobs" >"$work/make.log" 2>&1 && make install >>"$work/make.log" 2>&1) \
      || { tail -60 "$work/make.log" >&2; exit 1; }
    echo "$((SECONDS - start))" >"$prefix/.build-seconds"
    touch "$prefix/.complete"
    log "wxMSW built in $((SECONDS - start)) s into $prefix"
  ) 9>"$cache/.lock"
}

build_orvane() {
  local prefix
  prefix="$(wx_prefix)"
  [ -f "$prefix/.complete" ] || { log "no wxMSW in $prefix: run the wx step first"; exit 1; }
  cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DORVANE_WX_PREFIX="$prefix" -DORVANE_WERROR=ON -DORVANE_BENCH=OFF \
    ${ORVANE_WIN_CMAKE_ARGS:-} >/dev/null
  cmake --build "$build" -j "$jobs"
  log "built $build/orvane.exe"
}

# Everything under Wine runs in a private prefix made for this run, with one
# server for all of it and without address randomisation, on an X server of
# its own (the window needs one; Wine's console programs do not mind it):
# scripts/wine-session.sh. A ctest run in the build folder without this
# step gets the same, a session of its own for each test program.
run_tests() {
  "$here/scripts/wine-session.sh" tests ctest --test-dir "$build" --output-on-failure -j 4
}

case "$steps" in *" deps "*) install_packages; ensure_deb_src ;; esac
case "$steps" in *" wx "*) build_wx ;; esac
case "$steps" in *" build "*) build_orvane ;; esac
case "$steps" in *" test "*) run_tests ;; esac
