#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build,
# with a short bounded run of the JSON reader fuzzer in between.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh

jobs="${JOBS:-$(nproc)}"
export JOBS="$jobs"

echo "== normal build"
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j"$jobs")

echo "== fuzz smoke run"
BUILD_TARGET=fuzz_wire_reader ./scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQUORIN_FUZZ=ON \
  -DQUORIN_BENCH=OFF -DQUORIN_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++-16
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/fuzz_wire_reader -runs=20000 -max_len=4096 -rss_limit_mb=512 -seed=1 build-fuzz/corpus "$root/fuzz/seeds" 2>&1 | tail -n 3

echo "== sanitizer build"
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs")
