#!/usr/bin/env bash
# Installs the Debian packages the engine, its tests and benchmarks need; does nothing when all are there.
# As root it installs them; otherwise through sudo when sudo can ask for a password (a terminal) or
# needs none. When neither works it lists the missing packages, prints the one command to run as root
# and exits with status 3, installing nothing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libimgui-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libpixman-1-dev
  libsndfile1-dev libvorbis-dev libmpg123-dev libfluidsynth-dev fluid-soundfont-gm
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  nlohmann-json3-dev
  xvfb xauth python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y --no-install-recommends "${missing[@]}")
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo without a password, or with a terminal to type it on; anything else would only fail.
  if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
    sudo=(sudo)
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "They can only be installed as root. Run this as root, then run this script again:" >&2
    echo "  ${install[*]}" >&2
    exit 3
  fi
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" "${install[@]}" -qq
