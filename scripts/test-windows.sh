#!/usr/bin/env bash
# Builds ZEPCBR32.DLL and the Windows suite with mingw-w64 and runs the suite
# under Wine; exits non-zero on any failure, Wine failing to start included.
#   scripts/test-windows.sh [BUILD_DIR]     (default: build-win)
# Installs mingw-w64, Wine (32-bit) and the GoogleTest sources when missing
# (apt-get, as root).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh cmake ninja-build googletest g++-mingw-w64-i686 wine wine32:i386

build=${1:-build-win}
jobs=$(nproc)
start=$SECONDS

generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
cmake --build "$build" -j "$jobs"
built=$SECONDS

status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" || status=$?

echo "Windows suite: build $((built - start)) s, tests under Wine $((SECONDS - built)) s," \
  "total $((SECONDS - start)) s"
if [[ $status -ne 0 ]]; then
  echo "Windows suite FAILED (ctest exit $status)" >&2
fi
exit "$status"
