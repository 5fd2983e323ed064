#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in BUILD_DIR and runs each for
# SECONDS, starting from its regression corpus in fuzz/corpus/<target>.
#
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS]
#
# New inputs go to BUILD_DIR/corpus/<target> (the repository's corpus is only read). An
# input that crashes or breaks an invariant is saved as BUILD_DIR/artifacts/<target>/crash-*
# and the script fails; copy it into fuzz/corpus/<target>/ as a regression case once fixed
# (the replay tests run every file there). FUZZ_MERGE=1 minimises the new inputs back into
# the repository's corpus instead of fuzzing.
set -euo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-${FUZZ_SECONDS:-60}}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=(regfile registry-model settings-loader event-message)

# The libraries stay shared, as in every build. Their sanitizer and coverage symbols come
# from the fuzzer program at load time, so the libraries' own --no-undefined is lifted
# (the standard libraries come last on the link line).
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_SANITIZE="address;undefined;fuzzer-no-link" \
  -DCMAKE_CXX_STANDARD_LIBRARIES="-Wl,-z,undefs" \
  -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [[ "${FUZZ_MERGE:-0}" == 1 ]]; then
  for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    "$build/fuzz/fuzz-$target" -merge=1 "$source_dir/fuzz/corpus/$target" "$build/corpus/$target"
  done
  exit 0
fi

# One fuzzer per core at a time: each still gets its SECONDS, the run takes less of the day.
run_one() {
  local target=$1
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  # -close_fd_mask=3: the component's console and debugger outputs are not the fuzzer's.
  "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$source_dir/fuzz/corpus/$target" 2>"$build/fuzz-$target.log"
}

echo "== ${#targets[@]} fuzzers for ${seconds}s each, $(nproc) at a time"
declare -A pids
for target in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $(nproc) ]]; do wait -n || true; done
  run_one "$target" &
  pids[$target]=$!
done

failed=()
for target in "${targets[@]}"; do
  wait "${pids[$target]}" || failed+=("$target")
done
for target in "${targets[@]}"; do
  echo "== fuzz-$target"
  if [[ " ${failed[*]} " == *" $target "* ]]; then tail -n 60 "$build/fuzz-$target.log" >&2; fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/fuzz-$target.log" || true
  echo "corpus: $(ls "$build/corpus/$target" | wc -l) new + $(ls "$source_dir/fuzz/corpus/$target" | wc -l) regression inputs"
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzers that found a failing input: ${failed[*]} (see $build/artifacts)" >&2
  exit 1
fi
