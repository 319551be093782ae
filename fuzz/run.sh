#!/usr/bin/env bash
# Runs the libFuzzer targets.
#
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
#
# Builds the fuzz tree (build-fuzz/, clang) when needed. Each TARGET
# (default: every fuzz/*_fuzz.cpp) first runs once on every input kept in
# fuzz/regressions/<target>/ (inputs that once failed), then fuzzes for
# SECONDS (default 30) on a working copy of its seed corpus
# fuzz/corpus/<target>/, so the seeds stay as they are. Targets run side by
# side, as many at a time as there are processors (QUARVEL_FUZZ_JOBS sets
# it). One line tells when a target starts and one how it ended (seconds,
# executions, result); the fuzzer's own output is shown only for a target
# that failed. Crash, leak, timeout and out-of-memory inputs are kept under
# fuzz/crashes/<target>/: once the fault is fixed, move them to
# fuzz/regressions/<target>/. Exits non-zero when a target failed.
set -u

fuzz_dir=$(cd "$(dirname "$0")" && pwd)
src_dir=$(dirname "$fuzz_dir")
build_dir=${QUARVEL_FUZZ_BUILD:-$src_dir/build-fuzz}

seconds=30
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$fuzz_dir"/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

scratch=$(mktemp -d)
logs=$scratch/logs
mkdir -p "$logs"
trap 'rm -rf "$scratch"' EXIT

# links_fuzzer CXX: whether CXX can link a fuzz target, that is whether the
# fuzzer and sanitizer runtime of that clang is installed.
links_fuzzer() {
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    "$1" -x c++ -fsanitize=fuzzer,address,undefined -o "$scratch/probe" - >/dev/null 2>&1
}

# The newest clang on the path that can link a fuzz target, unless CC and
# CXX are given: the sources need clang.
if [[ -z ${CXX:-} ]]; then
  for version in 19 18 17 16 15 14 ""; do
    cxx=clang++${version:+-$version}
    if command -v "$cxx" >/dev/null && links_fuzzer "$cxx"; then
      export CC=clang${version:+-$version} CXX=$cxx
      break
    fi
  done
  if [[ -z ${CXX:-} ]]; then
    echo "fuzz: no clang on the path can link a fuzz target (install clang and libclang-rt-dev)" >&2
    exit 2
  fi
fi
# Configured every time, so that new targets are picked up; QUARVEL_WERROR=ON
# (as the test script sets it) makes warnings errors, and QUARVEL_CHECK_LAYERS=OFF
# leaves out the check of the layers that the test script's first build made.
# The build's progress lines are left out; its warnings and errors are shown.
cmake -S "$src_dir" -B "$build_dir" -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF \
  -DQUARVEL_WERROR="${QUARVEL_WERROR:-OFF}" -DQUARVEL_CHECK_LAYERS="${QUARVEL_CHECK_LAYERS:-ON}" \
  >/dev/null || exit 2
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" >"$scratch/build.log" 2>&1
build_status=$?
grep -v -E '^\[ *[0-9]+%\] ' "$scratch/build.log"
[[ $build_status -eq 0 ]] || exit 2

# An input that runs longer than this many seconds is kept as a timeout: a
# walk that does not end, say.
timeout=10

# fuzz_one TARGET: the regression inputs, then the timed run.
fuzz_one() {
  local target=$1
  local binary=$build_dir/fuzz/$target
  local work=$scratch/corpus/$target
  local crashes=$fuzz_dir/crashes/$target
  local regressions=$fuzz_dir/regressions/$target
  local status=0
  rm -rf "$work"
  mkdir -p "$work" "$crashes"
  if [[ -d $regressions ]] && compgen -G "$regressions/*" >/dev/null; then
    echo "-- regression inputs"
    "$binary" -timeout="$timeout" "$regressions"/* || status=1
  fi
  if [[ -d $fuzz_dir/corpus/$target ]]; then
    cp -R "$fuzz_dir/corpus/$target/." "$work/"
  fi
  if [[ $status -eq 0 ]]; then
    echo "-- fuzzing for ${seconds}s"
    "$binary" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" || status=1
  fi
  rm -rf "$work"
  rmdir "$crashes" 2>/dev/null
  return $status
}

# executions LOG: how many inputs the fuzzer ran, by its log: one line per
# regression input, and the final statistics of the timed run.
executions() {
  awk '/^Executed .* in [0-9]+ ms$/ { n++ }
       /^stat::number_of_executed_units:/ { n += $2 }
       END { print n + 0 }' "$1"
}

# run_one TARGET: fuzz_one, its output to the target's log, with a line
# when it starts and one when it ends.
run_one() {
  local target=$1 started=$SECONDS status result=passed
  echo "fuzz: $target: started (${seconds}s)"
  fuzz_one "$target" >"$logs/$target.log" 2>&1
  status=$?
  echo "$status" >"$logs/$target.rc"
  [[ $status -eq 0 ]] || result=FAILED
  echo "fuzz: $target: $result after $((SECONDS - started))s, $(executions "$logs/$target.log") executions"
}

jobs=${QUARVEL_FUZZ_JOBS:-$(nproc)}
for target in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
    wait -n 2>/dev/null || true
  done
  run_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  if [[ $(cat "$logs/$target.rc" 2>/dev/null) != 0 ]]; then
    failed+=("$target")
    echo "== $target: the fuzzer's output"
    cat "$logs/$target.log"
  fi
done

rmdir "$fuzz_dir/crashes" 2>/dev/null

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $fuzz_dir/crashes/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no failures"
