#!/usr/bin/env bash
# Builds the Debian package in a configured native build folder (cpack -G
# DEB), lists it, unpacks it into a scratch root and runs what it holds from
# there with an empty environment: the codabar tool, its man page and
# completion, a C consumer built against the packaged CMake files, and the
# Python module.
#   scripts/test-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: test-package.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/zepcbr32_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | awk '{print $1, $3, $6, $7, $8}'
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends == *libc6* && $depends == *libcairo2* ]] || {
  echo "Depends is not computed: '$depends'"
  exit 1
}

root=$scratch/root
dpkg-deb --extract "$deb" "$root"
usr=$root/usr
env -i "$usr/bin/codabar" -o "$scratch/card.wmf" -q -c "From the package" A40156B
[ "$(head -c 4 "$scratch/card.wmf" | od -An -tx1 | tr -d ' ')" = d7cdc69a ]
env -i "$usr/bin/codabar" --version
if command -v groff >/dev/null; then
  warnings=$(zcat "$usr/share/man/man1/codabar.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "the packaged man page: $warnings"; exit 1; }
fi
bash -c 'source "$1" && complete -p codabar' - "$usr/share/bash-completion/completions/codabar"

cmake -S "$here/tests/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$usr" \
  -DCMAKE_C_FLAGS=-DZEP_CONSUMER_EXPECTED_CODE=0 >/dev/null
cmake --build "$scratch/consumer" >/dev/null
env -i "$scratch/consumer/consumer"

python=/usr/bin/python3
[ -x $python ] || python=$(command -v python3)
env -i PYTHONPATH="$usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import zepcbr32
wmf = zepcbr32.codabar("A40156B", quiet_zone=True, caption="From the package")
assert wmf[:4] == bytes.fromhex("d7cdc69a"), wmf[:4]
assert zepcbr32.codabar("A40156B", format="svg").startswith(b"<?xml")
print("python: zepcbr32 from", zepcbr32.__file__, "wrote", len(wmf), "bytes")'
cmp "$scratch/card.wmf" <(env -i PYTHONPATH="$usr/lib/python3/dist-packages" \
  PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, zepcbr32
sys.stdout.buffer.write(zepcbr32.codabar("A40156B", quiet_zone=True, caption="From the package"))')
echo "the packaged tool, consumer and Python module run from a scratch root"
