#!/bin/bash
# Start-up time (process start to the first paint of the start page) and peak memory (the
# program with its engine processes) of a compiled app against a bare engine window that loads
# the same page from a folder, and how both grow with the size of the app's archive.
#   bench/startup-benchmark.sh [build folder] [starts per program] [padding sizes in MiB]
#   (defaults: build, 5, "0 1 100 1024")
# Prints the medians, and the app's (without padding) as a multiple of the bare window's against
# the goals: time 1.1 or below, memory 1.2 or below.
# Runs on the current X display, or on a private Xvfb with openbox when there is none.
# Everything is written under a fresh temporary folder, which is removed at the end; HOME and
# the XDG folders point into it, so the user's own folders are not touched.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
runs=${2:-5}
sizes=${3:-0 1 100 1024}

cmake --build "$build_dir" --target LumetraCLI lumetra_install_tree StartupBenchmark BareWebWindow \
  > /dev/null
benchmark="$build_dir/bench/StartupBenchmark"
bare="$build_dir/bench/BareWebWindow"
cli="$build_dir/Lumetra/LumetraCLI.exe"

source "$source_dir/bench/session.sh" lumetra-startup 1280x1024

# One app folder per archive size: the benchmark page, plus a file of random bytes that makes
# the archive as large as asked (0 = the page alone).
make_app() { # name, padding MiB
  local dir="$work/apps/$1"
  mkdir -p "$dir/app"
  cp -R "$source_dir/bench/startup-app/." "$dir/app/"
  if [ "$2" -gt 0 ]; then head -c "$(($2 << 20))" /dev/urandom > "$dir/app/padding.bin"; fi
  printf '\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n<Lumetra>\n  <App>\n    <ID>StartupBenchmark%s</ID>\n    <Name>Startup %s</Name>\n    <IndexHtml>app\\index.html</IndexHtml>\n    <Width>800</Width>\n    <Height>600</Height>\n    <DynamicAppTitle>true</DynamicAppTitle>\n    <AllowInstances>true</AllowInstances>\n  </App>\n</Lumetra>\n' "$1" "$1" > "$dir/$1.kvo"
  "$cli" "$dir/$1.kvo" > /dev/null
  find "$dir" -maxdepth 2 -type f -name '*_Win64.exe' | head -n 1
}

echo "machine: $(nproc) processors, $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo), $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "display: $DISPLAY; $runs counted starts per program after one warm-up start each, taken in turns"
results="$work/results"
: > "$results"
# The engine's start-up report is left out of the output.
export QT_LOGGING_RULES="qt.webenginecontext.info=false"

labels=(bare)
programs=("$bare")
for size in $sizes; do
  exe=$(make_app "size$size" "$size")
  [ -n "$exe" ] || { echo "the compile of the $size MiB app wrote no executable" >&2; exit 1; }
  echo "app with $size MiB of padding: archive $(($(stat -c %s "$exe") >> 10)) KiB in the executable"
  labels+=("app-$size-MiB")
  programs+=("$exe")
done

# The programs start in turns, one start each per round, so that a change in the machine's load
# falls on all of them alike; each is warmed up once first.
for round in $(seq 0 "$runs"); do
  for i in "${!labels[@]}"; do
    arguments=()
    [ "$i" -gt 0 ] || arguments=("$source_dir/bench/startup-app/index.html" "$work/bare-profile")
    line=$("$benchmark" "${labels[$i]}" 1 --no-warm-up "${programs[$i]}" "${arguments[@]}" | grep '^RESULT')
    [ "$round" -gt 0 ] || continue
    echo "  ${labels[$i]} start $round: first paint $(echo "$line" | cut -d' ' -f3) ms, peak memory $(echo "$line" | cut -d' ' -f4) MiB"
    echo "$line" >> "$results"
  done
done

echo
awk 'function median(values, count,   i, j, t) {
  for (i = 2; i <= count; i++)
    for (j = i; j > 1 && values[j - 1] > values[j]; j--) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
  return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
}
/^RESULT/ {
  if (!($2 in count)) order[++n] = $2
  c = ++count[$2]; paints[$2, c] = $3; peaks[$2, c] = $4
}
END {
  for (i = 1; i <= n; i++) {
    k = order[i]
    for (j = 1; j <= count[k]; j++) { p[j] = paints[k, j]; q[j] = peaks[k, j] }
    paint[k] = median(p, count[k]); peak[k] = median(q, count[k])
  }
  printf "%-14s %12s %12s %10s %10s\n", "program", "paint ms", "peak MiB", "time x", "memory x"
  for (i = 1; i <= n; i++) {
    k = order[i]
    printf "%-14s %12.0f %12.1f %10.2f %10.2f\n", k, paint[k], peak[k], paint[k] / paint["bare"], peak[k] / peak["bare"]
  }
  t = paint["app-0-MiB"] / paint["bare"]; m = peak["app-0-MiB"] / peak["bare"]
  printf "app / bare window, time to first paint: %.2f (goal: 1.1 or below, %s)\n", t, (t <= 1.1 ? "met" : "NOT met")
  printf "app / bare window, peak memory: %.2f (goal: 1.2 or below, %s)\n", m, (m <= 1.2 ? "met" : "NOT met")
  # The same start-up time taken round by round (each app start against the bare start just
  # before it), which a change in the load of the machine touches less.
  for (j = 1; j <= count["app-0-MiB"] && j <= count["bare"]; j++) r[j] = paints["app-0-MiB", j] / paints["bare", j]
  if (j > 1) printf "app / bare window, time to first paint, median of the rounds: %.2f\n", median(r, j - 1)
}' "$results"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
