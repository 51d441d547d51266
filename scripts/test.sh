#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs every test in each, then runs
# every fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc 2>/dev/null || echo 2)

for config in release sanitize; do
  bash scripts/build.sh "$config"
  ctest --test-dir "build/$config" --output-on-failure --parallel "$jobs"
done

bash scripts/fuzz.sh 60
