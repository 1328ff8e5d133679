#!/usr/bin/env bash
# The main job from a fresh Debian machine: installs the packages, builds every program and
# stages the installation tree (<build>/Lumetra), then compiles the bundled sample app with the
# command-line compiler of that tree. The sample is compiled from a copy in a fresh temporary
# folder, so the repository stays as it is; the compiled executables are written beside the
# copy's start page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

TREE="$(cd "$BUILD_DIR" && pwd)/Lumetra"
CLI="$TREE/LumetraCLI.exe"
echo "main: the installation tree is staged in $TREE"
if [ ! -x "$CLI" ]; then
  echo "main: the command-line compiler ($CLI) is not built yet; the sample is not compiled."
  exit 0
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumetra-main.XXXXXX")
cp -R "$TREE/Samples/HelloLumetra" "$WORK/"
PROJECT="$WORK/HelloLumetra/HelloLumetra.kvo"
echo "main: compiling $PROJECT"
"$CLI" "$PROJECT"

echo "main: the compiled sample app:"
found=0
while IFS= read -r -d '' output; do
  echo "  $output"
  found=1
done < <(find "$WORK/HelloLumetra" -type f -name '*_Win*.exe' -print0)
if [ "$found" -eq 0 ]; then
  echo "main: the compiler wrote no executable in $WORK/HelloLumetra" >&2
  exit 1
fi
echo "main: starting the compiled app joins this script with the runtime host; until then the"
echo "      executables carry the placeholder stub and do not open a window."
