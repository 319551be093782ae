#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says, builds
# Quarvel and runs every test: the unit tests, the end-to-end tests (real
# assembler, real linker, qemu-ppc), a sanitizer build of the whole suite,
# and a short run of each fuzz target on its corpus.
#
# Every build treats warnings as errors (QUARVEL_WERROR, which the fuzz
# build takes too).
#
# The log stays short: builds show their warnings and errors but not their
# progress lines, test runs the tests that failed (with their output) and
# the summary, and the fuzz run one line per target as it starts and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
export QUARVEL_WERROR=ON

bash scripts/deps.sh --for-tests

echo "== format (clang-format, .clang-format)"
mapfile -t sources < <(find src tests tools fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${sources[@]}"

echo "== build and test"
mkdir -p build build-asan
configure build/configure.log -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_WERROR=ON
build build
run_ctest build

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) and test"
# The first build checked the layers of src/ already.
configure build-asan/configure.log -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON \
  -DQUARVEL_WERROR=ON -DQUARVEL_CHECK_LAYERS=OFF
build build-asan
# Reports also go to files, so that one from a run whose output a test
# swallows still fails the build.
reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$reports/asan \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan \
  run_ctest build-asan || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  cat "$reports"/* >&2
  status=1
fi
[[ $status -eq 0 ]] || exit "$status"

if [[ -x fuzz/run.sh ]]; then
  echo "== fuzz targets, briefly"
  QUARVEL_CHECK_LAYERS=OFF fuzz/run.sh "${QUARVEL_FUZZ_SECONDS:-30}"
fi
