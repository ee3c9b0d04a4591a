#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Runs apt-get (as root); as another user it names what is missing and stops.
set -euo pipefail

PACKAGES=(
  # tool chain
  build-essential cmake pkg-config git
  # libraries the engine and the game link
  libpng-dev zlib1g-dev libjpeg-dev libfreetype-dev libexpat1-dev rapidjson-dev
  libcurl4-openssl-dev libsqlite3-dev libcpp-httplib-dev libsdl2-dev libsdl2-mixer-dev libffi-dev
  # OpenGL ES 2.0 through EGL on Mesa's software renderer
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # a font that covers Japanese
  fonts-noto-cjk
  # a virtual display for the desktop host
  xvfb xauth x11-xkb-utils xkb-data
  # the JNI bridge test
  default-jdk-headless
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

echo "setup: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: installing them needs root. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  echo "or: sudo bash tools/setup.sh" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y "${missing[@]}"

still=()
for p in "${missing[@]}"; do
  installed "$p" || still+=("$p")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "setup: could not install: ${still[*]}" >&2
  exit 1
fi
echo "setup: installed ${missing[*]}"
