#!/usr/bin/env bash
# Installs what is missing, builds the codabar tool and draws a few example
# pictures into a folder (./codabar-examples, or the folder given): the same
# library card as WMF, SVG, PDF and PNG, a turned symbol and a bearer box.
# Prints the path of every file written.
set -euo pipefail
out=${1:-codabar-examples}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.sh"
"$root/scripts/install-deps.sh" "${ZEP_BUILD_PACKAGES[@]}"
build=${ZEP_BUILD_DIR:-$root/build-example}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_BUILD_TESTS=OFF \
  -DZEP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target codabar >/dev/null
tool=$build/tools/codabar

mkdir -p "$out"
draw() {  # file name, options and message
  local file=$out/$1
  shift
  "$tool" -o "$file" "$@"
  echo "$file"
}
card=(--quiet-zone --check --caption "City Library" A40156B)
draw library-card.wmf "${card[@]}"
draw library-card.svg "${card[@]}"
draw library-card.pdf "${card[@]}"
draw library-card.png "${card[@]}"
draw turned.png --orient 90 --quiet-zone --caption "A quarter turn" B1234567890C
draw bearer-box.png --quiet-zone --bearer --height 1500 --bold D0123-4567D
