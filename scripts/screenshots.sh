#!/usr/bin/env bash
# Builds the program and saves pictures of its main window, with files listed, and of its
# About box into docs/screenshots/, drawn on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
mkdir -p docs/screenshots
NO_AT_BRIDGE=1 GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/release/tests/screenshot_maker docs/screenshots
echo "Saved docs/screenshots/main-window.png and docs/screenshots/about-box.png"
