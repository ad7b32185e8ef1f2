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
# TEST_PER_BINARY=ON (CI) makes each test binary one ctest entry that runs
# all its cases in one process, instead of one entry and process per case.
per_binary="-DQUORIN_TEST_PER_BINARY=${TEST_PER_BINARY:-OFF}"
echo "== normal build"
# The benchmarks are built but not run here; QUORIN_BENCH=OFF leaves them out.
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_BENCH="${QUORIN_BENCH:-ON}" "$per_binary"
# The tests keep the cores only half busy (the longest wait on timers, the
# processes they start and a private X server), so twice as many run at once.
(cd build && ctest --output-on-failure -j"$((jobs * 2))")
# PRUNE_TREES=1 (CI) removes each tree once its tests are done: CI runs on a
# machine whose free disk is not known, and the three trees together need
# several GB more than any one of them.
prune() { if [ "${PRUNE_TREES:-0}" = 1 ]; then rm -rf "$1"; fi; }
prune build

echo "== fuzz smoke run"
./scripts/fuzz.sh --smoke "${FUZZ_RUNS:-10000}"
prune build-fuzz

echo "== sanitizer build"
# Clang compiles the sanitizer build in half of g++'s time (g++'s UBSan at -O0
# is slow to compile) and its tests run faster; SANITIZE_CXX=g++ builds it
# with g++.
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON -DQUORIN_BENCH=OFF "$per_binary" \
  -DCMAKE_CXX_COMPILER="${SANITIZE_CXX:-clang++-16}"
# Clang 16's LeakSanitizer sometimes crashes reading a dying thread's
# dynamic TLS at exit ("Tracer caught signal 11", two tests in each full
# run); not intercepting __tls_get_addr avoids it.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs")
