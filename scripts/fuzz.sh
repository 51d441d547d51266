#!/usr/bin/env bash
# Builds the fuzz targets, writes their seeds from the tests' fixtures and runs every target for
# the given number of seconds (default 600), several at a time. Crashes, leaks, timeouts and
# out-of-memory inputs are kept in build/fuzz-findings/<target>/; the exit status is non-zero when
# any target found one. Inputs slower than 10 s are kept there too, without failing the run.
# The picture target also runs without sanitizers under glibc's heap checks, and its corpus then
# goes through valgrind: faults inside wxWidgets' decoders are invisible to ASan, since the
# library is not instrumented. FUZZ_PICTURES=0 leaves out every picture run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
# Half the cores by default: the runs leave room for what else the machine does.
cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}
pictures=${FUZZ_PICTURES:-1}

bash scripts/build.sh fuzz
[ "$pictures" = 1 ] && bash scripts/build.sh fuzz-plain

runs=build/fuzz-runs
findings=build/fuzz-findings
rm -rf "$runs/seeds" "$runs/logs"
mkdir -p "$runs/logs" "$runs/corpus" "$findings"
# The targets' temporary folders go on a memory file system when there is one: the engines make
# and remove files and folders on every input, which costs several times the parse on a disk.
# The targets' disk limit bounds what each holds: about 64 MiB.
shm_free_kib=$(df --output=avail -k /dev/shm 2>/dev/null | tail -1 || echo 0)
if [ -w /dev/shm ] && [ "${shm_free_kib:-0}" -ge $(( 2 * 1024 * 1024 )) ]; then
  tmp_root=$(mktemp -d /dev/shm/wexolt-fuzz-runs.XXXXXX)
else
  tmp_root=$(mktemp -d "$PWD/$runs/tmp.XXXXXX")
fi
trap 'rm -rf "$tmp_root"' EXIT
# Findings of earlier runs stay; this run's status counts only its own.
touch "$runs/logs/started"
build/fuzz/fuzz/fuzz_seed_writer "$runs/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan_suppressions.txt}

# Inputs up to 64 KiB keep each run quick; one that takes a minute or 2 GiB is a finding.
fuzz_flags=(-max_len=65536 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1)

# run_target NAME BINARY SEEDS [ENV...]: fuzzes into its own corpus, starting from the seeds, with
# a temporary folder of its own.
run_target() {
  local name=$1 binary=$2 seeds=$3
  shift 3
  mkdir -p "$runs/corpus/$name" "$findings/$name" "$tmp_root/$name"
  local status=0
  # A heap the decoder corrupted can wedge libFuzzer's own crash handler; such a process is
  # killed, and the input it was running, still in its folder, is kept.
  timeout -k 10 $(( seconds + 120 )) \
    env TMPDIR="$tmp_root/$name" "$@" "$binary" "${fuzz_flags[@]}" \
    -max_total_time="$seconds" -artifact_prefix="$findings/$name/" \
    "$runs/corpus/$name" "$runs/seeds/$seeds" >"$runs/logs/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    local input
    for input in "$tmp_root/$name"/*/input/*; do
      [ -f "$input" ] && cp "$input" "$findings/$name/wedged-$(sha1sum <"$input" | cut -c1-40)"
    done
  fi
  local executed
  executed=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$runs/logs/$name.log" |
             awk '{print $2}' | tail -1)
  echo "$status" >"$runs/logs/$name.status"
  echo "$name: status $status, ${executed:-?} executions"
}

# The picture target without sanitizers over its corpus, under valgrind: one run per input.
# libjpeg-turbo's SIMD code reads bytes valgrind takes for uninitialised; its plain C code does not.
# The pass looks for reads and writes outside the decoders' buffers: a GIF whose data ends early
# leaves pixels the decoder never wrote, a known use of uninitialised values that is not counted.
valgrind_pictures() {
  local log=$runs/logs/fuzz_picture_valgrind.log status=0
  mkdir -p "$tmp_root/fuzz_picture_valgrind"
  find "$runs/corpus/fuzz_picture" "$runs/seeds/fuzz_picture" -type f -print0 |
    xargs -0 -r env TMPDIR="$tmp_root/fuzz_picture_valgrind" JSIMD_FORCENONE=1 \
      valgrind --quiet --error-exitcode=99 --undef-value-errors=no --suppressions=fuzz/valgrind.supp \
      build/fuzz-plain/fuzz/fuzz_picture \
      >"$log" 2>&1 || status=$?
  # The inputs that drew an error report are kept.
  mkdir -p "$findings/fuzz_picture_valgrind"
  awk '/^Running: / { input = $2 } /^==[0-9]+== [A-Z]/ && input != "" { print input }' "$log" |
    sort -u | while read -r input; do
      cp "$input" "$findings/fuzz_picture_valgrind/"
    done
  echo "$status" >"$runs/logs/fuzz_picture_valgrind.status"
  echo "fuzz_picture under valgrind: status $status, $(grep -c '^Running:' "$log") inputs"
}

malloc_debug=$(ls /usr/lib/*/libc_malloc_debug.so.0 2>/dev/null | head -1)
targets=(fuzz_compound_file_reader fuzz_compound_storage fuzz_directory_scan fuzz_raw_text
         fuzz_zip_carving fuzz_xml_text fuzz_relationship_ids)
[ "$pictures" = 1 ] && targets+=(fuzz_picture)

launch() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  "$@" &
}
for target in "${targets[@]}"; do
  launch run_target "$target" "build/fuzz/fuzz/$target" "$target"
done
if [ "$pictures" = 1 ]; then
  # The carver goes through the same decoders, from the same seeds.
  launch run_target fuzz_picture_carving build/fuzz/fuzz/fuzz_picture_carving fuzz_picture
  launch run_target fuzz_picture_plain build/fuzz-plain/fuzz/fuzz_picture fuzz_picture \
    ${malloc_debug:+LD_PRELOAD=$malloc_debug} MALLOC_CHECK_=3 MALLOC_PERTURB_=165
fi
wait
[ "$pictures" = 1 ] && valgrind_pictures

failed=0
for status in "$runs"/logs/*.status; do
  [ "$(cat "$status")" = 0 ] || failed=1
done
# An input slower than libFuzzer's 10 s report is kept and listed; one over the 60 s timeout fails.
slow=$(find "$findings" -type f -name 'slow-unit-*' -newer "$runs/logs/started")
if [ -n "$slow" ]; then
  echo "Slow inputs kept:" >&2
  echo "$slow" >&2
fi
found=$(find "$findings" -type f ! -name 'slow-unit-*' -newer "$runs/logs/started")
if [ -n "$found" ]; then
  echo "Findings kept:" >&2
  echo "$found" >&2
  failed=1
fi
exit "$failed"
