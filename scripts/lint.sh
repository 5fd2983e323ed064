#!/usr/bin/env bash
# The code's habits: every C++ file as .clang-format lays it out, and the product's code (not
# the tests, benchmarks or fuzzers) clean of the checks in .clang-tidy.
# Usage: scripts/lint.sh BUILD_DIR JOBS   (BUILD_DIR holds compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$2

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.hpp')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$build/clang-format.txt"; then
  head -n 40 "$build/clang-format.txt" >&2
  echo "lint: files differ from .clang-format's layout; run make format" >&2
  exit 1
fi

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
echo "lint: ${#sources[@]} files as .clang-format lays them out, ${#product[@]} clean of clang-tidy's checks"
