#!/usr/bin/env bash
# Configures and builds one configuration: "release" or "sanitize" (ASan + UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
case "$config" in
  release)  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXOLT_SANITIZE=OFF -DWEXOLT_BUILD_BENCHMARKS=ON) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DWEXOLT_SANITIZE=ON) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac

cmake -S . -B "build/$config" -G Ninja "${flags[@]}"
cmake --build "build/$config" --parallel
