#!/bin/bash
# Round trips of the script bridge against a bare web-channel echo, and the load time of a page
# with many small images served from an encrypted archive in memory and from a folder, in the
# real engine, headless.
#   bench/bridge-benchmark.sh [build folder] [BridgeBenchmark options]     (default: build)
# Options: --calls N (2000) --in-flight K (16) --repeats R (7) --images M (1000) --loads L (5).
# The program writes only under a fresh temporary folder, which also serves as its HOME and
# XDG folders, and removes it at the end.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build_dir=$1; shift; fi
build_dir=$(cd "$build_dir" && pwd)

cmake --build "$build_dir" --target BridgeBenchmark > /dev/null
export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# The engine's start-up chatter on stderr is shown only when the benchmark fails.
log=$(mktemp "${TMPDIR:-/tmp}/bridge-benchmark.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! "$build_dir/bench/BridgeBenchmark" "$@" 2> "$log"; then
  cat "$log" >&2
  exit 1
fi
