#!/usr/bin/env bash
# The main job from a fresh Debian machine: installs the packages and builds every program.
# Compiling the bundled sample app and starting it join this script once the command-line
# compiler and the runtime host exist.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
echo "main: built the shared core libraries in $BUILD_DIR; no program exists yet to compile the sample."
