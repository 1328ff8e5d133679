#!/bin/sh
# The browser engine installer, installed as Binaries/Win32/WebView2Installer.exe and carried
# by compiled apps. It installs the engine's Debian packages with apt-get, without questions.
# A compiled app runs it elevated (pkexec) with "/silent /install".
#
#   WebView2Installer.exe [/silent] [/install] [other arguments, ignored]
#
# /silent keeps apt-get's progress output short. Exit code 0 when the packages are installed,
# non-zero otherwise. Only packages from the system's configured, signed package sources are
# installed; nothing else is fetched or run.
set -u

PACKAGES="libqt6webenginecore6 libqt6webenginecore6-bin libqt6webengine6-data \
libqt6webenginewidgets6 libqt6webchannel6"

quiet=
for argument in "$@"; do
  case "$argument" in
    /silent|/SILENT|/Silent) quiet=-qq ;;
    *) ;;  # /install and anything else: installing is all this program does
  esac
done

if ! command -v apt-get >/dev/null 2>&1; then
  echo "WebView2Installer: apt-get is not available; install these packages with the system's package manager: $PACKAGES" >&2
  exit 2
fi

DEBIAN_FRONTEND=noninteractive
export DEBIAN_FRONTEND

# Fresh package lists; when they cannot be fetched the lists already on the machine may still do.
# shellcheck disable=SC2086
apt-get $quiet update || echo "WebView2Installer: the package lists could not be updated" >&2

# shellcheck disable=SC2086
if ! apt-get $quiet -y install $PACKAGES; then
  echo "WebView2Installer: installing the browser engine packages failed" >&2
  exit 1
fi
exit 0
