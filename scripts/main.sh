#!/usr/bin/env bash
# The main job from a fresh Debian machine: installs the packages, builds every program and
# stages the installation tree (<build>/Lumetra), then compiles the bundled sample app with the
# command-line compiler of that tree. The sample is compiled from a copy in a fresh temporary
# folder, so the repository stays as it is; the compiled executables are written beside the
# copy's start page. Then it starts the compiled app (on a private X server when there is no
# display) and saves a screenshot of its window. What the app writes is kept in the temporary
# folder and shown when the job fails.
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

# The tools the start needs: the X server and window manager when headless, xprop to find the
# app's window and import to save the screenshot.
for tool in xprop:x11-utils import:imagemagick Xvfb:xvfb openbox:openbox; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "main: ${tool%%:*} is missing (Debian package ${tool#*:}); the app is not started." >&2
    exit 1
  fi
done

# Start the compiled app. Without a display it runs on a private X server with a small window
# manager; its window is saved as a screenshot and the app is ended. On a desktop it stays open.
APP="$WORK/HelloLumetra/app/Hello Lumetra_Win64.exe"
SHOT="$WORK/HelloLumetra-window.png"
# What the app writes, kept for a look and shown when the job fails.
APP_LOG="$WORK/app-output.log"
APP_NAME="Hello Lumetra"
HEADLESS=0
XVFB_PID=""
WM_PID=""
APP_PID=""
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "$APP_PID" ]; then
    echo "main: what the app wrote ($APP_LOG):" >&2
    sed 's/^/  | /' "$APP_LOG" >&2 || true
  fi
  if [ "$HEADLESS" -eq 1 ]; then
    for pid in "$APP_PID" "$WM_PID" "$XVFB_PID"; do
      [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  HEADLESS=1
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
  read -r _ XVFB_PID <&3
  read -r number <&3
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  echo "main: no display; the app runs on the private X server $DISPLAY"
fi
export QT_QPA_PLATFORM=xcb
# The browser engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

echo "main: starting $APP"
"$APP" >"$APP_LOG" 2>&1 &
APP_PID=$!

# The title of a window (its _NET_WM_NAME), or nothing when it has none.
window_title() {
  xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([^)]*) = "\(.*\)"$/\1/p'
}
# The app's window: the managed window of the app's process whose title begins with the app's
# name (the page may add to the title as soon as it has loaded).
find_window() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $APP_PID" &&
       [[ "$(window_title "$id")" == "$APP_NAME"* ]]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
WINDOW=""
for _ in $(seq 1 120); do
  if ! kill -0 "$APP_PID" 2>/dev/null; then
    app_status=0
    wait "$APP_PID" || app_status=$?
    echo "main: the app ended (exit status $app_status) before its window showed" >&2
    exit 1
  fi
  if WINDOW=$(find_window); then break; fi
  sleep 0.5
done
if [ -z "$WINDOW" ]; then
  echo "main: the app's window did not show within a minute" >&2
  exit 1
fi
# Time for the start page to load and paint.
sleep 4
if ! kill -0 "$APP_PID" 2>/dev/null; then
  echo "main: the app ended after its window showed" >&2
  exit 1
fi
if [ "$HEADLESS" -eq 1 ]; then
  import -window root "$SHOT"
else
  import -window "$WINDOW" "$SHOT"
fi
echo "main: the app's window \"$(window_title "$WINDOW")\" is shown; screenshot: $SHOT"
if [ "$HEADLESS" -eq 1 ]; then
  echo "main: ending the app"
else
  echo "main: the app stays open; close its window to end it"
fi
