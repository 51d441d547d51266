#!/usr/bin/env bash
# Builds the program and saves pictures of its main window, with files listed, its About box,
# the progress dialog during a run and at its end, and the notice of packages into
# docs/screenshots/, drawn on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
mkdir -p docs/screenshots
NO_AT_BRIDGE=1 GDK_BACKEND=x11 xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/release/tests/screenshot_maker docs/screenshots
echo "Saved main-window.png, about-box.png, progress-running.png, progress-result.png and" \
  "package-notice.png in docs/screenshots/"
