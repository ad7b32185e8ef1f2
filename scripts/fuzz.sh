#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (clang 16, -O1 -g, ASan and UBSan).
#   fuzz.sh TARGET SECONDS [OPTIONS]  one target for that long, e.g.
#                                     fuzz.sh sheet_parser 600 (OPTIONS go to libFuzzer)
#   fuzz.sh --smoke RUNS              builds every target, then runs each for
#                                     RUNS inputs, JOBS at a time; FUZZ_SKIP
#                                     names targets left out
# A target's seeds are fuzz/seeds/TARGET/; what it finds goes to the corpus
# build-fuzz/corpus/TARGET/ and a crashing input to build-fuzz/crashes/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
dir=build-fuzz

build() {
  BUILD_TARGET="$1" ./scripts/build.sh "$dir" -DQUORIN_FUZZ=ON -DQUORIN_BENCH=OFF -DQUORIN_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++-16
}

# run TARGET OPTIONS...: the target on its corpus and seeds, every input
# bounded in memory (512 MB) and time.
run() {
  local target="$1"; shift
  # A small quarantine handed back to the system often: freed image buffers
  # of tens of MB would otherwise pile up past the memory bound while every
  # single input stays far below it.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32:allocator_release_to_os_interval_ms=500}"
  mkdir -p "$dir/corpus/$target" "$dir/crashes"
  "$dir/fuzz/fuzz_$target" -rss_limit_mb=512 -timeout=25 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$target-" "$@" "$dir/corpus/$target" "fuzz/seeds/$target"
}

targets() { for seeds in fuzz/seeds/*/; do basename "$seeds"; done; }

# smoke TARGET RUNS: one bounded, repeatable run; the log only on failure.
smoke() {
  local log="$dir/$1.log"
  if run "$1" -runs="$2" -seed=1 >"$log" 2>&1; then
    echo "fuzz_$1: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no failure"
  else
    cat "$log"
    echo "fuzz_$1: FAILED"
    return 1
  fi
}

if [[ "${1:-}" == "--smoke" ]]; then
  runs="${2:?runs}"
  build fuzzers
  # One target per core at a time.
  parallel="${JOBS:-$(nproc)}"
  pids=()
  for target in $(targets); do
    if [[ " ${FUZZ_SKIP:-} " == *" $target "* ]]; then
      echo "fuzz_$target: skipped"
      continue
    fi
    smoke "$target" "$runs" &
    pids+=("$!")
    while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  exit "$status"
fi

target="${1:?usage: fuzz.sh TARGET SECONDS | fuzz.sh --smoke RUNS}"
seconds="${2:?usage: fuzz.sh TARGET SECONDS}"
shift 2
if [[ ! -d "fuzz/seeds/$target" ]]; then
  echo "unknown target '$target'; the targets: $(targets | tr '\n' ' ')" >&2
  exit 2
fi
build "fuzz_$target"
run "$target" -max_total_time="$seconds" "$@"
