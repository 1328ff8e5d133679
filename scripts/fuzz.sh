#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang and runs each for SECONDS (default 60), several at
# once, from its seeds and the corpus earlier runs grew.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600, scripts/fuzz.sh 30 FileMaskFuzzer
#
# Kept between runs: the corpus in $FUZZ_BUILD_DIR/corpus/<target>/, and what a target finds
# (the input that crashed it or failed a check, and its log) in $FUZZ_FINDINGS/<target>/.
# Ends with 1 when any target found something. FUZZ_JOBS targets run at once (default: half the
# cores, at least one).
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FINDINGS=${FUZZ_FINDINGS:-fuzz-findings}
JOBS=${JOBS:-$(nproc)}
FUZZ_JOBS=${FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

bash scripts/setup-debian.sh
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DLUMETRA_FUZZ=ON -DBUILD_TESTING=OFF \
  -DLUMETRA_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target lumetra_fuzzers

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(find "$BUILD_DIR/fuzzers" -maxdepth 1 -type f -name '*Fuzzer' -perm -u+x \
    -printf '%f\n' | sort)
fi
[ ${#TARGETS[@]} -gt 0 ] || { echo "fuzz: no targets built" >&2; exit 1; }

# Qt keeps caches for the process's life; a leak check after each input would take them for
# leaks, so leaks are not checked. Everything else the sanitizers see ends the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Each target writes its files in a temporary folder of its own, in memory where the machine has
# a tmpfs (the targets write files for every input), removed when it is done, crash or not.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then SCRATCH_ROOT=/dev/shm; else SCRATCH_ROOT=${TMPDIR:-/tmp}; fi

run_target() {
  local name=$1
  local binary="$BUILD_DIR/fuzzers/$name"
  local seeds="$BUILD_DIR/seeds/$name" corpus="$BUILD_DIR/corpus/$name" found="$FINDINGS/$name"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$found"
  local scratch
  scratch=$(mktemp -d "$SCRATCH_ROOT/lumetra-fuzz-$name.XXXXXX")
  trap 'rm -rf "$scratch"' RETURN
  export TMPDIR="$scratch"
  if ! LUMETRA_FUZZ_WRITE_SEEDS="$seeds" "$binary" >"$found/seeds.log" 2>&1; then
    echo "fuzz: $name: its seeds could not be written (see $found/seeds.log)"
    return 1
  fi
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 \
       -artifact_prefix="$found/" -print_final_stats=1 "$corpus" "$seeds" >"$found/run.log" 2>&1; then
    echo "fuzz: $name: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "$found/run.log" | grep -o '[0-9]*$' || echo '?') inputs in ${SECONDS_EACH} s)"
    rm -f "$found/run.log"
  else
    echo "fuzz: $name: FOUND something, kept in $found/:"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz: check failed|.*runtime error)' "$found/run.log" | head -5
    return 1
  fi
}

failed=0
running=0
for name in "${TARGETS[@]}"; do
  if [ ! -x "$BUILD_DIR/fuzzers/$name" ]; then
    echo "fuzz: no target named $name" >&2
    failed=1
    continue
  fi
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$FUZZ_JOBS" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] && echo "fuzz: every target ran clean"
exit "$failed"
