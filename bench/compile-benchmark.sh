#!/bin/bash
# Time and peak memory of compiling one output of a generated app of about 1 GiB in 10,000
# files of mixed sizes, against packing the same folder with "zip -0 -P" and copying it with
# "cp -r"; and the compile's peak memory for an app a tenth of that size, which should be the
# same (the compile's memory does not grow with the app's size). Prints the ratios of the
# compile's time and peak memory to zip's.
#   bench/compile-benchmark.sh [build folder]     (default: build)
# Needs GNU time (/usr/bin/time, Debian package "time"), zip and python3. Everything is written
# under a fresh temporary folder, which is removed at the end; HOME and the XDG folders point
# into it, so the user's own folders are not touched.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
[ -x /usr/bin/time ] || { echo "GNU time is missing: apt-get install time" >&2; exit 1; }
command -v zip > /dev/null || { echo "zip is missing" >&2; exit 1; }

cmake --build "$build_dir" --target CompileBenchmark LumetraRuntimePlaceholder LumetraIcon > /dev/null
benchmark="$build_dir/bench/CompileBenchmark"
stub="$build_dir/stubs/LumetraRuntimePlaceholder"

work=$(mktemp -d "${TMPDIR:-/tmp}/lumetra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_DOCUMENTS_DIR="$work/home/Documents"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_DOCUMENTS_DIR"

# The installation tree the compile reads: the stub as the runtime, the icon changer, loaders.
install="$work/install"
mkdir -p "$install/Binaries/Win64" "$install/Binaries/Win32"
cp "$stub" "$install/Binaries/Win64/LumetraRuntime.dll"
cp "$stub" "$install/Binaries/Win32/LumetraRuntime.dll"
cp "$build_dir/Lumetra/Binaries/Win32/LumetraIcon.exe" "$install/Binaries/Win32/LumetraIcon.exe"
head -c 150000 /dev/urandom > "$install/Binaries/Win64/WebView2Loader.dll"
head -c 150000 /dev/urandom > "$install/Binaries/Win32/WebView2Loader.dll"

# The app: 10,000 files in 100 folders; 9,900 small ones (1 to 40 KiB) and 100 large ones
# (about 8 MiB each), about 1 GiB in all. The small app: the same mix, 1,000 files, 100 MiB.
echo "Generating the apps under $work ..."
python3 - "$work" <<'PY2'
import os, random, sys
def generate(root, count):
    rng = random.Random(1)
    big = os.urandom(8 << 20)
    total = 0
    for i in range(count):
        folder = os.path.join(root, "folder%02d" % (i % 100)) if i else root
        os.makedirs(folder, exist_ok=True)
        if i == 0:
            name, data = "index.html", b"<html><body>Benchmark</body></html>"
        elif i % 100 == 50:
            name = "large%05d.bin" % i
            data = big[: (8 << 20) - rng.randrange(1 << 16)]
        else:
            name = "file%05d.dat" % i
            start = rng.randrange(len(big) - (40 << 10))
            data = big[start : start + rng.randrange(1 << 10, 40 << 10)]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        total += len(data)
    print("%s: %d files, %.1f MiB" % (os.path.basename(root), count, total / 1048576.0))
generate(os.path.join(sys.argv[1], "BenchApp"), 10000)
generate(os.path.join(sys.argv[1], "SmallApp"), 1000)
PY2
cat > "$work/Bench.kvo" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Lumetra>
  <App>
    <ID>{0B3C4D5E-6F70-4812-9A3B-4C5D6E7F8091}</ID>
    <Name>Bench</Name>
    <IndexHtml>BenchApp\index.html</IndexHtml>
    <OutputWin32>0</OutputWin32>
  </App>
</Lumetra>
XML
sed 's/BenchApp/SmallApp/; s/<Name>Bench</<Name>Small</' "$work/Bench.kvo" > "$work/Small.kvo"

# Warm the page cache so that every contender reads the same cached files.
find "$work/BenchApp" "$work/SmallApp" -type f -exec cat {} + > /dev/null

# measure <label> <command...>: prints "<label> <seconds> <peak KiB>" into $work/figures.
measure() {
  local label=$1; shift
  /usr/bin/time -v -o "$work/time-$label.txt" "$@" > "$work/out-$label.txt" 2>&1 || {
    echo "$label failed:" >&2; cat "$work/out-$label.txt" "$work/time-$label.txt" >&2; exit 1; }
  local elapsed rss
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time-$label.txt" |
            awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time-$label.txt")
  echo "$label $elapsed $rss" >> "$work/figures"
}

measure small "$benchmark" "$work/Small.kvo" "$install"
rm -f "$work/SmallApp/Small_Win64.exe"
measure compile "$benchmark" "$work/Bench.kvo" "$install"
cat "$work/out-compile.txt"
ls -l "$work/BenchApp/Bench_Win64.exe" | awk '{ printf "output: %.1f MiB\n", $5 / 1048576 }'
rm -f "$work/BenchApp/Bench_Win64.exe"
(cd "$work" && measure zip zip -q -0 -r -P benchmark-password "$work/bench.zip" BenchApp)
rm -f "$work/bench.zip"
measure cp cp -r "$work/BenchApp" "$work/BenchCopy"
rm -rf "$work/BenchCopy"

awk '
  { t[$1] = $2; m[$1] = $3 }
  END {
    printf "%-18s %10s %16s\n", "", "time (s)", "peak RSS (MiB)"
    printf "%-18s %10.2f %16.1f\n", "compile", t["compile"], m["compile"] / 1024
    printf "%-18s %10.2f %16.1f\n", "zip -0 -r -P", t["zip"], m["zip"] / 1024
    printf "%-18s %10.2f %16.1f\n", "cp -r", t["cp"], m["cp"] / 1024
    printf "%-18s %10.2f %16.1f\n", "compile (1/10 app)", t["small"], m["small"] / 1024
    printf "\n"
    printf "compile time / zip time:     %.2f   (target <= 1.00, goal 0.80)\n", t["compile"] / t["zip"]
    printf "compile time / cp time:      %.2f\n", t["compile"] / t["cp"]
    printf "compile peak memory / zip:   %.2f   (%.1f MiB against %.1f MiB)\n", m["compile"] / m["zip"], m["compile"] / 1024, m["zip"] / 1024
    printf "compile peak memory, whole app / tenth of it: %.2f   (%.1f MiB against %.1f MiB)\n", m["compile"] / m["small"], m["compile"] / 1024, m["small"] / 1024
  }' "$work/figures"
