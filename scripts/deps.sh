#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libncurses-dev libsdl2-dev libpng-dev unifont
  libsqlite3-dev libcsv-dev
  python3 python3-dbf python3-dbfread dbview gdal-bin libdbd-xbase-perl
  sox tmux screen xvfb x11-utils libboost-dev libssl-dev openssl nginx-light
  chromium chromium-driver python3-selenium fonts-ipaexfont-gothic poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
