#!/usr/bin/env bash
# Runs a Windows program under Wine in a private 32-bit prefix.
#   wine-run.sh PROGRAM.exe [ARGS...]   run it, with its exit status
#   wine-run.sh --init                  only create the prefix (and check Wine starts)
# The prefix is $ZEP_WINEPREFIX, or "wine-prefix" in the CMake build tree that
# holds the program (or the current folder).  It is made once, under a lock,
# with no display and no Mono/Gecko prompts.  Any failure to start Wine is a
# non-zero exit, so a test run through here can never pass without Wine.
set -euo pipefail

die() {
  echo "wine-run.sh: $*" >&2
  exit 125
}

find_build_tree() {
  local dir=$1
  while [[ -n $dir && $dir != / ]]; do
    [[ -f $dir/CMakeCache.txt ]] && { echo "$dir"; return 0; }
    dir=$(dirname "$dir")
  done
  return 1
}

init_only=0
if [[ ${1:-} == --init ]]; then
  init_only=1
  shift
fi
if [[ $init_only == 0 && $# -lt 1 ]]; then
  die "usage: wine-run.sh PROGRAM.exe [ARGS...] | --init"
fi

if [[ -z ${ZEP_WINEPREFIX:-} ]]; then
  start=$PWD
  if [[ $init_only == 0 ]]; then start=$(cd "$(dirname "$1")" && pwd); fi
  tree=$(find_build_tree "$start") || tree=$(find_build_tree "$PWD") || tree=$PWD
  ZEP_WINEPREFIX=$tree/wine-prefix
fi

ZEP_WINEPREFIX=$(realpath -m "$ZEP_WINEPREFIX")  # Wine wants an absolute path

command -v wine >/dev/null || die "wine is not installed"
command -v wineboot >/dev/null || die "wineboot is not installed"

export WINEPREFIX=$ZEP_WINEPREFIX
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [[ ! -f $WINEPREFIX/.zep-ready ]]; then
  rm -rf "$WINEPREFIX"
  wineboot -i >"$WINEPREFIX.log" 2>&1 || {
    cat "$WINEPREFIX.log" >&2
    die "wineboot failed to create $WINEPREFIX"
  }
  wineserver -w || true
  [[ -f $WINEPREFIX/system.reg ]] || {
    cat "$WINEPREFIX.log" >&2
    die "wineboot left no registry in $WINEPREFIX"
  }
  touch "$WINEPREFIX/.zep-ready"
fi
flock -u 9
exec 9>&-

if [[ $init_only == 1 ]]; then
  # Prove that a Windows process starts and returns its status.
  out=$(wine cmd /c "echo zep-wine-ok" 2>&1 | tr -d '\r') || die "wine cmd failed: $out"
  [[ $out == *zep-wine-ok* ]] || die "wine started no Windows process: $out"
  echo "Wine prefix ready: $WINEPREFIX ($(wine --version))"
  exit 0
fi

exec wine "$@"
