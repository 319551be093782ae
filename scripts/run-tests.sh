#!/usr/bin/env bash
# Builds Quarvel and runs every test: the unit tests, the end-to-end tests
# (real assembler, real linker, qemu-ppc), a sanitizer build of the whole
# suite, and a short run of each fuzz target on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/deps.sh --with-clang

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) and test"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
# Reports also go to files, so that one from a run whose output a test
# swallows still fails the build.
reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$reports/asan \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  cat "$reports"/* >&2
  status=1
fi
[[ $status -eq 0 ]] || exit "$status"

if [[ -x fuzz/run.sh ]]; then
  echo "== fuzz targets, briefly"
  fuzz/run.sh "${QUARVEL_FUZZ_SECONDS:-30}"
fi
