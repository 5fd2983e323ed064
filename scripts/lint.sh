#!/usr/bin/env bash
# The code's habits: the product's code (not the tests, benchmarks or fuzzers) clean of the
# checks in .clang-tidy.
# Usage: scripts/lint.sh BUILD_DIR JOBS   (BUILD_DIR holds compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$2

# The examples are built by the package test, outside this build's compile commands.
mapfile -t product < <(git ls-files '*.cpp' | grep -Ev '^(tests|bench|fuzz|examples)/')
# clang does not know every GCC option the build uses.
mkdir -p "$build/lint"
sed -e 's/ -fno-gnu-unique//g' "$build/compile_commands.json" >"$build/lint/compile_commands.json"
status=0
printf '%s\n' "${product[@]}" |
  xargs -P "$jobs" -n 8 clang-tidy -p "$build/lint" --quiet >"$build/clang-tidy.txt" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  grep -E -A3 ': (warning|error):' "$build/clang-tidy.txt" >&2 || tail -n 20 "$build/clang-tidy.txt" >&2
  echo "lint: clang-tidy failed (all of it in $build/clang-tidy.txt)" >&2
  exit 1
fi
echo "lint: ${#product[@]} files clean of clang-tidy's checks"
