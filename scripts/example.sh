#!/usr/bin/env bash
# Installs what is missing, builds, and runs the example host program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
scripts/install-deps.sh "${ZEP_BUILD_PACKAGES[@]}"
build=${ZEP_BUILD_DIR:-build-example}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
"$build/zep_example" "$@"
