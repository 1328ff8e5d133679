# Sourced by the start-up benchmarks: a fresh temporary folder ($work, removed at the end, with
# the processes started here) in which HOME and the XDG folders point, so that the user's own
# folders are not touched, and an X display: the current one, or a private Xvfb with openbox
# when there is none.
#   source bench/session.sh <name of the temporary folder> <screen size, e.g. 1280x1024>
work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -z "${DISPLAY:-}" ]; then
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "$2x24" -nolisten tcp > /dev/null 2>&1 &
  pids+=($!)
  read -r -t 10 display_number <&"$display_fd"
  export DISPLAY=":$display_number"
  openbox > /dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
export QT_QPA_PLATFORM=xcb
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
