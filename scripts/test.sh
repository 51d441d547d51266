#!/usr/bin/env bash
# Installs what is missing, builds the release and sanitize configurations and runs every test in
# each, then runs every fuzz target for a minute. The optimized configuration is built whole, for
# the warnings only -O3 finds, and runs the raw-text tests, on the SSE2 and the portable path of
# the text scans alike; the rest of the suite runs in the release configuration.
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

bash scripts/build.sh optimized
ctest --test-dir build/optimized --output-on-failure --parallel "$jobs" \
  -R 'CleanControlBytes|CollectPrintableRuns|ExtractBlockText|ExtractBufferText|RawText|ReadBlockPrefixText'

bash scripts/fuzz.sh 60
