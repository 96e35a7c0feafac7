#!/usr/bin/env bash
# Every test: the native suite (the soak's short run included) under
# AddressSanitizer and UndefinedBehaviorSanitizer, under ThreadSanitizer,
# again in README's Release build, the static analysers and the fuzz targets,
# then the Windows build and its test programs under Wine, and the
# two-computer runs; then a table of each stage's wall time.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's wall time, as a table at the end of the run however it ends.
source tools/stage_times.sh
PIVORA_STAGE_TIMES=$(mktemp)
export PIVORA_STAGE_TIMES
run_start=$(date +%s%N)
trap 'print_stage_table "$run_start"; rm -f "$PIVORA_STAGE_TIMES"' EXIT

stage "Packages" tools/install-deps.sh

stage "ASan: configure" cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPIVORA_SANITIZE=ON
stage "ASan: build" cmake --build build-asan -j "$(nproc)"
stage "ASan: tests" ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# Again under ThreadSanitizer: the control runs on a thread of its own, and
# the link to switchsim receives on another.
stage "TSan: configure" cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DPIVORA_SANITIZE_THREAD=ON
stage "TSan: build" cmake --build build-tsan -j "$(nproc)"
stage "TSan: tests" env TSAN_OPTIONS="suppressions=$PWD/tools/tsan-suppressions.txt halt_on_error=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)"

# README's build as written: optimisation lets the compiler see (and warn
# about) more than a Debug build does, and warnings are errors.
stage "Release: configure" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
stage "Release: build" cmake --build build -j "$(nproc)"
stage "Release: tests" ctest --test-dir build --output-on-failure -j "$(nproc)"

# What no test written here would think of: the analysers over src/, then
# each fuzz target for 40 s from its seeds (tools/run-fuzz.sh alone runs
# them longer).
stage "Static analysis" tools/run-static-analysis.sh
stage "Fuzz targets, 40 s each" tools/run-fuzz.sh 40

stage "Windows, Wine and two computers" tools/run-wine-tests.sh
