#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumetra needs.
# Idempotent: when everything is already there it prints nothing and exits 0.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6: base (Core, Gui, Widgets, Network, DBus, Xml), WebEngine, WebChannel, tools
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qt6-webchannel-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins
  libqscintilla2-qt6-dev
  # X11 client libraries for the window list
  libx11-dev libxcb1-dev
  # archives, crypto, tests (GoogleTest and GoogleMock with their CMake targets)
  libzip-dev zlib1g-dev libssl-dev libgtest-dev libgmock-dev googletest zip unzip
  # the fuzz targets: clang with the sanitizers' and libFuzzer's runtime libraries, and
  # llvm-symbolizer (llvm), which names the functions and source lines in a finding's stack
  clang libclang-rt-dev llvm
  # the release tests make their HTTPS server's certificates at test time
  openssl
  # PE executables for the tests: mingw-w64 compilers and binutils, icon tools, signing
  gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686
  icoutils osslsigncode
  # headless display and a small window manager for window tests
  xvfb xauth openbox dbus dbus-x11 xdg-utils
  # the desktop's file associations: the MIME database, the desktop entries' cache and their
  # checker, gio (the association's tests read and open files with it), the icon folder's cache
  shared-mime-info desktop-file-utils libglib2.0-bin gtk-update-icon-cache
  # window properties (xprop, xwininfo) and the main job's screenshot (import)
  x11-utils imagemagick
  # keys and mouse clicks sent to the designer's window in its desktop tests
  xdotool
  # fonts so that pages render text under Xvfb and offscreen
  fonts-dejavu-core
)

# npm installs the third-party web apps the engine tests run (tests/browser/npm). A Node.js
# package that brings its own npm conflicts with Debian's npm package: it is asked for only
# when no npm is there.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
