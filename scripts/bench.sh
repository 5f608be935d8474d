#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (never part of the tests).
#
#   scripts/bench.sh [benchmark options...]   every benchmark, medians of 5 runs
#   scripts/bench.sh --profile [calls]        callgrind instruction counts per call
#   scripts/bench.sh --batch [count]          files per second of `codabar --batch`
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
esac
extra=()
[ "$mode" = profile ] && extra+=(valgrind)
scripts/install-deps.sh "${ZEP_BUILD_PACKAGES[@]}" "${extra[@]}"

build=${ZEP_BUILD_ROOT:-build-bench}/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_BUILD_TESTS=OFF \
  -DZEP_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

machine() {
  echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
}

case "$mode" in
  bench)
    machine
    "$build/bench/zep_bench" \
      --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
      --benchmark_report_aggregates_only=true \
      --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
    echo "JSON figures: $build/bench.json"
    ;;
  profile)
    calls=${1:-10000}
    out="$build/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=zep_profile_calls \
      "$build/bench/zep_profile" "$calls" 12 2>/dev/null
    total=$(callgrind_annotate "$out" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    echo "instructions per call (12 characters to a handle, $calls calls): $((total / calls))"
    echo "most expensive functions, inclusive, instructions per call:"
    callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
      grep -vE 'PROGRAM TOTALS|libc_start|below main|ld-linux|:main |zep_profile_calls|drawCalls' |
      sed -E 's/ \( *[0-9.]+%\)//; s/ [?]{3}:/ /; s/ \[[^]]*\]$//; s/\([^()]*\)( const)?$//' |
      awk -v calls="$calls" '/^ *[0-9,]+ / { n = $1; gsub(",", "", n); $1 = "";
        printf "%8.0f %s\n", n / calls, $0; if (++shown == 25) exit }'
    echo "full profile: $out (callgrind_annotate, kcachegrind)"
    ;;
  batch)
    count=${1:-10000}
    tool="$build/tools/codabar"
    [ -x "$tool" ] || { echo "the codabar tool is not built" >&2; exit 1; }
    base=/dev/shm
    [ -d "$base" ] || base=${TMPDIR:-/tmp}
    work=$(mktemp -d "$base/zepbatch-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    for ((i = 0; i < count; i++)); do printf 'A%010dB\n' "$i"; done >"$work/messages.txt"
    machine
    for format in png svg; do
      mkdir -p "$work/$format"
      start=$(date +%s.%N)
      dpi=()
      [ "$format" = png ] && dpi=(--dpi 300)
      "$tool" --batch "$work/messages.txt" --jobs "$(nproc)" --format "$format" "${dpi[@]}" \
        --output "$work/$format/{n}.$format" >/dev/null
      end=$(date +%s.%N)
      made=$(find "$work/$format" -type f | wc -l)
      awk -v n="$made" -v s="$start" -v e="$end" -v f="$format" \
        'BEGIN { printf "%s: %d files in %.2f s, %.0f files per second\n", f, n, e - s, n / (e - s) }'
      rm -rf "$work/$format"
    done
    ;;
esac
