#!/usr/bin/env bash
# Builds targets with one line of progress instead of the build's own output, which goes
# to BUILD_DIR/build.log and is shown whole when the build fails.
# Usage: scripts/build-quietly.sh BUILD_DIR JOBS TARGET...
set -uo pipefail
shopt -s extglob

if [[ $# -lt 3 ]]; then
  echo "Usage: $0 BUILD_DIR JOBS TARGET..." >&2
  exit 2
fi
build=$1 jobs=$2
shift 2
log=$build/build.log
targets=("$@")

progress() {
  local line percent=0 step
  while IFS= read -r line; do
    line=${line//$'\033['*([0-9;])m/}  # the build's colours
    printf '%s\n' "$line" >>"$log"
    [[ $line =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]] || continue
    percent=${BASH_REMATCH[1]}
    step=${BASH_REMATCH[2]##*/}
    if [[ -t 1 ]]; then
      printf '\r\033[K==> Building %s: %3d%% %s' "${targets[*]}" "$percent" "${step:0:40}"
    fi
  done
}

: >"$log"
cmake --build "$build" -j "$jobs" --target "${targets[@]}" 2>&1 | progress
status=${PIPESTATUS[0]}
[[ -t 1 ]] && printf '\r\033[K'
if [[ $status -ne 0 ]]; then
  echo "==> The build failed; its output (also in $log):"
  cat "$log"
  exit "$status"
fi
echo "==> Built ${targets[*]} (the build's output is in $log)"
