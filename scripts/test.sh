#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build,
# with a short bounded run of every fuzz target in between.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh

jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"
echo "== normal build"
# The benchmarks are built but not run here; QUORIN_BENCH=OFF leaves them out.
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_BENCH="${QUORIN_BENCH:-ON}"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== fuzz smoke run"
./scripts/fuzz.sh --smoke "${FUZZ_RUNS:-10000}"

echo "== sanitizer build"
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs")
