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
bash scripts/build.sh release
cd build/release/src/app
exec ./wexolt-for-word "$@"
