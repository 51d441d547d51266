#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
  cmake
  g++
  make
  ninja-build
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  python3
  python3-olefile
  python3-pil
  fonts-dejavu-core
  xvfb
  xauth
  wv
  libwxgtk3.2-dev
  # GTK's own headers, for the window tests that look into GTK's file chooser.
  libgtk-3-dev
  libminizip-dev
  zlib1g-dev
  unzip
  # `strings`, which the raw-text tests use to list the words a file plainly holds.
  binutils
  clang-14
  clang
  libclang-rt-14-dev
  valgrind
  # The general tools the whole per-file path is timed against, and the maker of a genuine
  # large .doc for it (bench/make_large_inputs.py).
  foremost
  zip
  libreoffice-writer-nogui
  # The word processor behind "Word.Application": LibreOffice's writer (above) and its UNO SDK.
  libreoffice-dev
  # Traces every process of a run, to see where the word processor writes.
  strace
)

# One query for all of them; it fails when it has never heard of one, which is then left out of
# its answer.
installed=" $({ dpkg-query -W -f='${db:Status-Status}:${Package} ' "${packages[@]}" 2>/dev/null \
  || true; } | tr ' ' '\n' | sed -n 's/^installed://p' | tr '\n' ' ') "
missing=()
for package in "${packages[@]}"; do
  [[ "$installed" == *" $package "* ]] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
