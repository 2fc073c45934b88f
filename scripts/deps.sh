#!/usr/bin/env bash
# Installs the Debian packages that are missing: those the programs need to build and run, and
# with --tests also those the test suite, the benchmarks and the fuzzers use.
#   scripts/deps.sh            what ./run.sh needs
#   scripts/deps.sh --tests    what ./test.sh needs as well
#   scripts/deps.sh --list [--tests]   prints the list instead of installing
set -euo pipefail

# Building and running every program: compiler and CMake, the terminal library, SDL and Xlib
# for the window, PNG pictures, the 16-dot font, the spreadsheet reader, Boost.Beast and
# OpenSSL and libsodium for the web server, and toml++ for its configuration file.
build_and_run=(
  build-essential cmake pkg-config
  libncurses-dev libsdl2-dev libx11-dev libpng-dev unifont
  libcsv-dev libboost-dev libssl-dev libsodium-dev libtomlplusplus-dev
)
# The test suite and its tools: GoogleTest, clang for the fuzzers (run by a test), clang-format
# and clang-tidy for the style check, other dBASE readers to compare with, terminals and an X
# server to drive the front ends, sound and browser tools, certificates and a reverse proxy for
# the web server, PDF pages for the printed report, SQLite (its library and its sqlite3 program)
# and Google Benchmark for the benchmarks.
tests=(
  clang clang-format clang-tidy libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev sqlite3
  python3 python3-dbf python3-dbfread dbview gdal-bin libdbd-xbase-perl
  sox tmux screen xvfb x11-utils xdotool openssl nginx-light
  chromium chromium-driver python3-selenium fonts-ipaexfont-gothic poppler-utils
)

packages=("${build_and_run[@]}")
list_only=false
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${tests[@]}") ;;
    --list) list_only=true ;;
    *) echo "usage: $0 [--tests] [--list]" >&2; exit 2 ;;
  esac
done

if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
