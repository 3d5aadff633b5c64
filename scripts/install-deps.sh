#!/usr/bin/env bash
# Installs the Debian packages that building and running Orvane need, and
# with --tests also the ones its tests add. Skips apt entirely when
# everything is already there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config gettext
  libwxgtk3.2-dev nlohmann-json3-dev libcurl4-openssl-dev libspeechd-dev libgtk-3-dev
  python3 osslsigncode
)
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev
  xvfb xauth x11-utils openbox dbus dbus-x11 at-spi2-core python3-pyatspi
  python3-venv python3-dev cython3 python3-setuptools
  wine wine64 g++-mingw-w64-x86-64
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
