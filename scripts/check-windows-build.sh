#!/usr/bin/env bash
# Would the component build as the Windows DLL it is designed as? Every unit of component/
# and serverkit/, and each public and platform header on its own, compiled by mingw-w64
# against the real Windows headers, the platform's extension headers and ACE's own Windows
# configuration (scripts/windows-check/ace/config.h). -fsyntax-only: nothing is built, so it
# takes seconds; only a small client of the C++ helper is linked, against the system's COM,
# as a calling convention that does not match shows only there. The event service and the
# platform's sources are the Linux side: not here.
#
#   scripts/check-windows-build.sh [64] [32]     (both when neither is named)
#
# ACE_INCLUDE names the folder that holds ACE's headers (ace/); Debian's by default.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
ace_include=${ACE_INCLUDE:-/usr/include}
jobs=${JOBS:-$(nproc)}

widths=("$@")
[[ ${#widths[@]} -gt 0 ]] || widths=(64 32)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ACE's headers alone, without the Linux system headers beside them.
mkdir -p "$work/ace-headers"
ln -s "$ace_include/ace" "$work/ace-headers/ace"

cd "$repo"
mapfile -t units < <(find component serverkit -name '*.cpp' | sort)
mapfile -t headers < <(find include/orvane platform/include/orvane/platform \
  \( -name '*.h' -o -name '*.hpp' \) | sort)

status=0
for width in "${widths[@]}"; do
  case $width in
    64) compiler=x86_64-w64-mingw32-g++-posix ;;
    32) compiler=i686-w64-mingw32-g++-posix ;;
    *) echo "check-windows-build: no such width: $width (64 or 32)" >&2; exit 2 ;;
  esac
  if ! command -v "$compiler" >/dev/null; then
    echo "check-windows-build: $compiler is missing (scripts/install-deps.sh installs mingw-w64)" >&2
    exit 2
  fi
  # Windows Vista is the oldest system the component's calls (RegDeleteTreeA) all exist on.
  flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror -D_WIN32_WINNT=0x0600
         -I "$repo/scripts/windows-check" -I "$repo/component" -I "$repo" -I "$repo/include"
         -I "$repo/platform/include" -isystem "$work/ace-headers")
  log=$work/$width
  mkdir -p "$log"
  export compiler log
  # A header is compiled alone, as the first thing a unit includes.
  check() {
    local name=$1 out
    out=$log/$(tr '/' '_' <<<"$name")
    if [[ $name == *.cpp ]]; then
      "$compiler" "${@:2}" "$name" >"$out.txt" 2>&1 && return 0
    else
      local header=${name#platform/}
      printf '#include <%s>\n' "${header#include/}" |
        "$compiler" "${@:2}" -x c++ - >"$out.txt" 2>&1 && return 0
    fi
    { echo "FAILED: $name"; grep -m 4 -E 'error|warning' "$out.txt" | sed 's/^/    /'; } >"$out.failed"
  }
  export -f check
  # The helper's calls into COM, linked as a client would link them.
  link_client() {
    printf '#include <orvane/ModuleLogger.hpp>\nint main() { return orvane::ComInitializer().ok(); }\n' |
      "$compiler" -std=c++17 -I "$repo/include" -I "$repo/platform/include" -x c++ - \
        -o "$log/client.exe" -lole32 >"$log/client.txt" 2>&1 && return 0
    { echo "FAILED: a client of include/orvane/ModuleLogger.hpp does not link"
      grep -m 4 -E 'error|undefined' "$log/client.txt" | sed 's/^/    /'; } >"$log/client.failed"
  }
  link_client &
  printf '%s\n' "${units[@]}" "${headers[@]}" |
    xargs -P "$jobs" -I{} bash -c 'check "$@"' _ {} "${flags[@]}"
  wait
  shopt -s nullglob
  failures=("$log"/*.failed)
  count=${#failures[@]}
  if [[ $count -eq 0 ]]; then
    echo "check-windows-build: $width-bit: ${#units[@]} units and ${#headers[@]} headers compile" \
      "with $compiler, and a client of the C++ helper links"
  else
    cat "${failures[@]}" >&2
    echo "check-windows-build: $width-bit: $count failures with $compiler" >&2
    status=1
  fi
done
exit $status
