#!/bin/bash
# Decode and encode times of a registry store file with many sibling keys, and the time of one
# store call on it (every call reads the whole file again).
#   bench/registry-benchmark.sh [build folder] [keys (30000)] [repeats (5)]     (default: build)
# The store file is written under a fresh temporary folder, which is removed at the end.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
if [ $# -gt 0 ] && [ -d "$1" ]; then build_dir=$1; shift; fi
build_dir=$(cd "$build_dir" && pwd)

cmake --build "$build_dir" --target RegistryBenchmark > /dev/null
"$build_dir/bench/RegistryBenchmark" "$@"
