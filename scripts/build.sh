#!/usr/bin/env bash
# Configures and builds one configuration: "release", "optimized" (-O3, no debug information),
# "sanitize" (ASan + UBSan), "fuzz" (the libFuzzer targets with ASan + UBSan, clang) or
# "fuzz-plain" (the picture target without sanitizers, for valgrind and glibc's heap checks).
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
case "$config" in
  release)  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEXOLT_SANITIZE=OFF -DWEXOLT_BUILD_BENCHMARKS=ON) ;;
  optimized) flags=(-DCMAKE_BUILD_TYPE=Release -DWEXOLT_SANITIZE=OFF -DWEXOLT_BUILD_BENCHMARKS=ON) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DWEXOLT_SANITIZE=ON) ;;
  fuzz|fuzz-plain)
    sanitize=ON
    [ "$config" = fuzz-plain ] && sanitize=OFF
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DWEXOLT_FUZZ=ON
           -DWEXOLT_FUZZ_SANITIZE=$sanitize -DWEXOLT_BUILD_TESTS=OFF) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac

cmake -S . -B "build/$config" -G Ninja "${flags[@]}"
# BUILD_JOBS caps the parallel jobs on a shared machine; all cores otherwise.
cmake --build "build/$config" --parallel ${BUILD_JOBS:-}
