#!/bin/bash
# The designer started with a project until that project's preview page has answered, side by
# side with the compiled app of the same project until its page has answered: the median of
# several warm starts of each, and the designer's time as a multiple of the app's (aimed at:
# 1.2 or below).
#   bench/designer-startup-benchmark.sh [build folder] [starts of each]   (defaults: build, 7)
# The project is the sample HelloLumetra: its page asks the host through the bridge and then
# marks itself ready (in the compiled app in the window's caption, in the designer in its body's
# data-state, which the designer's test hook writes to a file). Each of the two programs has a
# HOME and XDG folders of its own, kept from one of its starts to the next: its first start,
# not counted, is the user's first (the designer writes the project file association, the
# engine makes its profile), and the counted ones are warm starts. Every start gets a fresh
# runtime folder (the designer keeps one instance per user there).
# Runs on the current X display, or on a private Xvfb with openbox when there is none.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
runs=${2:-7}

cmake --build "$build_dir" --target Lumetra LumetraCLI lumetra_install_tree StartupBenchmark \
  > /dev/null
benchmark="$build_dir/bench/StartupBenchmark"
designer="$build_dir/Lumetra/Lumetra.exe"
cli="$build_dir/Lumetra/LumetraCLI.exe"

source "$source_dir/bench/session.sh" lumetra-designer-startup 1920x1200
# Temporary files go there too; the engine's start-up report is left out of the output.
export TMPDIR="$work" QT_LOGGING_RULES="qt.webenginecontext.info=false"

# The sample as the installation carries it, copied so that its compile writes outside the tree.
cp -R "$build_dir/Lumetra/Samples/HelloLumetra" "$work/HelloLumetra"
project="$work/HelloLumetra/HelloLumetra.kvo"
"$cli" "$project" > /dev/null
app=$(find "$work/HelloLumetra" -maxdepth 2 -type f -name '*_Win64.exe' | head -n 1)
[ -n "$app" ] || { echo "the compile of the sample wrote no executable" >&2; exit 1; }

echo "machine: $(nproc) processors, $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo), $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "display: $DISPLAY; $runs counted warm starts of each, taken in turns, after a first start of each"
# The compiled app's page names its window "<caption> - ready" once the host has answered.
app_start() {
  "$benchmark" app 1 "--home=$work/app-user" "$@" "--caption= - ready" "$app"
}
designer_start() {
  "$benchmark" designer 1 "--home=$work/designer-user" "$@" "--hook-state=preview-state ready" \
    "$designer" "$project"
}
# One start of each, not counted: the user's first, which also warms the page cache; then the
# two in turns, so that a change of the machine's load falls on both alike.
app_start > /dev/null
designer_start > /dev/null
results="$work/results"
: > "$results"
for run in $(seq 1 "$runs"); do
  app_start --no-warm-up | grep '^RESULT' >> "$results"
  designer_start --no-warm-up | grep '^RESULT' >> "$results"
  tail -n 2 "$results" | awk -v run="$run" '{ t[$2] = $3 }
    END { printf "  start %d: app %.0f ms, designer %.0f ms, designer / app %.2f\n", run, t["app"], t["designer"], t["designer"] / t["app"] }'
done

echo
awk 'function median(list, n,    i, j, v) {
  for (i = 2; i <= n; i++) { v = list[i]; for (j = i - 1; j >= 1 && list[j] > v; j--) list[j + 1] = list[j]; list[j + 1] = v }
  return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}
/^RESULT app/ { a[++na] = $3; am[na] = $4 }
/^RESULT designer/ { d[++nd] = $3; dm[nd] = $4; r[nd] = $3 / a[na] }
END {
  printf "%-10s %16s %12s\n", "program", "answered ms", "peak MiB"
  ta = median(a, na); td = median(d, nd)
  printf "%-10s %16.0f %12.1f\n", "app", ta, median(am, na)
  printf "%-10s %16.0f %12.1f\n", "designer", td, median(dm, nd)
  printf "median of the ratios of the starts taken together: %.2f\n", median(r, nd)
  printf "designer / app (the medians): %.2f (goal: 1.2 or below, %s)\n", td / ta, (td / ta <= 1.2 ? "met" : "NOT met")
}' "$results"
