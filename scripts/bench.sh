#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (never part of the tests).
#
#   scripts/bench.sh [benchmark options...]   every benchmark, medians of 5 runs
#   scripts/bench.sh --profile [calls] [len]  callgrind instruction counts per call (len 12),
#                                             the library's and the floor's
#   scripts/bench.sh --floor                  the call beside a direct writer of the same bytes
#   scripts/bench.sh --batch [count]          files per second of `codabar --batch`, beside
#                                             `zint --batch` on the same messages
#   scripts/bench.sh --table [rev]            every render format beside zint in one run
#                                             (scripts/bench_table.py), for this tree and, when
#                                             given, for the git revision rev built beside it
#
# Options after the first pass to the benchmark program, e.g.
# --benchmark_filter=handle/ or --benchmark_repetitions=9.  BENCH_REPETITIONS
# sets the default number of runs; ZEP_BUILD_ROOT the build folder's parent.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
mode=bench
case "${1:-}" in
  --profile) mode=profile; shift ;;
  --batch) mode=batch; shift ;;
  --table) mode=table; shift ;;
  --floor) mode=floor; shift ;;
esac
extra=()
[ "$mode" = profile ] && extra+=(valgrind)
[ "$mode" = table ] && extra+=(zint)
scripts/install-deps.sh "${ZEP_BUILD_PACKAGES[@]}" libbenchmark-dev "${extra[@]}"

build=${ZEP_BUILD_ROOT:-build-bench}/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_BUILD_TESTS=OFF \
  -DZEP_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

machine() {
  echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
}

case "$mode" in
  table)
    machine
    if [ -n "${1:-}" ]; then
      # The revision in a worktree of its own, built as this tree is.
      root=${ZEP_BUILD_ROOT:-build-bench}
      source_dir="$root/rev-src"
      rm -rf "$source_dir" && git worktree prune
      git worktree add -q --detach "$source_dir" "$1"
      cmake -S "$source_dir" -B "$root/rev-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZEP_BUILD_TESTS=OFF -DZEP_BUILD_BENCH=ON >/dev/null
      cmake --build "$root/rev-release" -j "$(nproc)" >/dev/null
      python3 scripts/bench_table.py --label "revision $1" --bench "$root/rev-release/bench/zep_bench" \
        --tool "$root/rev-release/tools/codabar"
      git worktree remove --force "$source_dir"
      echo
    fi
    python3 scripts/bench_table.py --label "this tree" --bench "$build/bench/zep_bench" \
      --tool "$build/tools/codabar"
    ;;
  bench)
    machine
    "$build/bench/zep_bench" \
      --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
      --benchmark_report_aggregates_only=true \
      --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
    echo "JSON figures: $build/bench.json"
    ;;
  floor)
    machine
    "$build/bench/zep_floor_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
      --benchmark_report_aggregates_only=true "$@"
    ;;
  profile)
    calls=${1:-10000}
    length=${2:-12}
    out="$build/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=zep_profile_calls \
      "$build/bench/zep_profile" "$calls" "$length" 2>/dev/null
    total=$(callgrind_annotate "$out" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    echo "instructions per call ($length characters to a handle, $calls calls): $((total / calls))"
    # The floor beside it: the same drawing code over a direct writer of the
    # same bytes (checked identical first), the plan and the copy-out included.
    floor_out="$build/callgrind-floor.out"
    valgrind --tool=callgrind --callgrind-out-file="$floor_out" --toggle-collect=zep_floor_calls \
      "$build/bench/zep_floor_bench" --calls "$calls" "$length" 2>/dev/null
    floor=$(callgrind_annotate "$floor_out" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    echo "the floor, the same drawing code over a direct writer of the same bytes: $((floor / calls))"
    echo "most expensive functions, inclusive, instructions per call:"
    callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
      grep -vE 'PROGRAM TOTALS|libc_start|below main|ld-linux|:main |zep_profile_calls|drawCalls' |
      sed -E 's/ \( *[0-9.]+%\)//; s/ [?]{3}:/ /; s/ \[[^]]*\]$//; s/\([^()]*\)( const)?$//' |
      awk -v calls="$calls" '/^ *[0-9,]+ / { n = $1; gsub(",", "", n); $1 = "";
        printf "%8.0f %s\n", n / calls, $0; if (++shown == 25) exit }'
    echo "full profile: $out (callgrind_annotate, kcachegrind)"
    ;;
  batch)
    # Ours on every core and on one, zint (Debian's zint, one process) beside
    # it on the same messages, each writing its files to tmpfs.
    count=${1:-3000}
    tool="$build/tools/codabar"
    [ -x "$tool" ] || { echo "the codabar tool is not built" >&2; exit 1; }
    command -v zint >/dev/null || scripts/install-deps.sh zint
    base=/dev/shm
    [ -d "$base" ] || base=${TMPDIR:-/tmp}
    work=$(mktemp -d "$base/zepbatch-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    for ((i = 0; i < count; i++)); do printf 'A%010dB\n' "$i"; done >"$work/messages.txt"
    machine
    # One timed run: the files it made per second, their mean size and the
    # first one's picture size.
    timed() {
      local label=$1 folder=$2
      shift 2
      rm -rf "$folder" && mkdir -p "$folder"
      local start end
      start=$(date +%s.%N)
      "$@" >/dev/null 2>&1
      end=$(date +%s.%N)
      local made bytes first pixels=""
      made=$(find "$folder" -type f | wc -l)
      bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
      first=$(find "$folder" -type f -print -quit)
      case "$first" in
        *.png) pixels=" $(file -b "$first" | cut -d, -f2 | tr -d ' ') px" ;;
      esac
      awk -v n="$made" -v s="$start" -v e="$end" -v l="$label" -v b="$bytes" -v p="$pixels" \
        'BEGIN { printf "%-26s %6d files %6.2f s %8.0f files/s %7.0f bytes/file%s\n",
                 l, n, e - s, n / (e - s), n ? b / n : 0, p }'
      rm -rf "$folder"
    }
    ours() {
      local format=$1 jobs=$2
      shift 2
      timed "codabar $format -j $jobs" "$work/$format" "$tool" --batch "$work/messages.txt" \
        --jobs "$jobs" --format "$format" --output "$work/$format/{n}.$format" "$@"
    }
    theirs() {
      local format=$1
      shift
      (cd "$work" && timed "zint $format" "$work/z$format" zint -b 18 --batch --filetype="$format" \
        -i "$work/messages.txt" -o "$work/z$format/~~~~~~.$format" "$@")
    }
    cores=$(nproc)
    ours svg "$cores"
    ours svg 1
    theirs svg
    # PNG at about the same pixel size: ours at 150 dpi beside zint's scale 1,
    # ours at 300 dpi beside its scale 2 (the pixel sizes are printed).
    ours png "$cores" --dpi 150
    ours png 1 --dpi 150
    theirs png
    ours png "$cores" --dpi 300
    ours png 1 --dpi 300
    theirs png --scale=2
    ours wmf "$cores"
    ours wmf 1
    # A caption on every picture: the clipped-caption check measures it with
    # the font's advances, so this row stays near the one above.
    timed "codabar wmf -j 1 captions" "$work/wmfc" "$tool" --batch "$work/messages.txt" \
      --jobs 1 --format wmf --output "$work/wmfc/{n}.wmf" --caption "City Library"
    theirs emf
    ;;
esac
