#!/usr/bin/env bash
# Installs what is missing, builds the program and opens its main window. The program starts
# from its build folder, which holds the help book it looks for in the folder it starts from.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Wexolt for Word needs a graphical display, and there is none: neither DISPLAY nor" \
       "WAYLAND_DISPLAY is set." >&2
  exit 1
fi
bash scripts/install-deps.sh
# Only the program and its help book, in a folder of its own: tests and benchmarks are
# scripts/test.sh's. A folder configured before is built as it stands; the build itself
# reconfigures when a CMake file changed.
if [ ! -f build/run/CMakeCache.txt ]; then
  cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXOLT_SANITIZE=OFF \
    -DWEXOLT_BUILD_TESTS=OFF -DWEXOLT_BUILD_BENCHMARKS=OFF
fi
# BUILD_JOBS caps the parallel jobs on a shared machine; all cores otherwise.
cmake --build build/run --parallel ${BUILD_JOBS:-} --target wexolt-for-word
cd build/run/src/ui
exec ./wexolt-for-word "$@"
