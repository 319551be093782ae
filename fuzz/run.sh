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
# it); each one's output is shown when it ends. Crash, leak, timeout and
# out-of-memory inputs are kept under fuzz/crashes/<target>/: once the fault
# is fixed, move them to fuzz/regressions/<target>/. Exits non-zero when a
# target failed.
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

# The newest clang on the path unless CC and CXX are given: the sources need
# clang.
if [[ -z ${CXX:-} ]]; then
  for version in 19 18 17 16 15 ""; do
    if command -v "clang++${version:+-$version}" >/dev/null; then
      export CC=clang${version:+-$version} CXX=clang++${version:+-$version}
      break
    fi
  done
fi
# Configured every time, so that new targets are picked up.
cmake -S "$src_dir" -B "$build_dir" -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF >/dev/null || exit 2
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}" || exit 2

# fuzz_one TARGET: the regression inputs, then the timed run; output to
# the target's log.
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
    "$binary" "$regressions"/* || status=1
  fi
  if [[ -d $fuzz_dir/corpus/$target ]]; then
    cp -R "$fuzz_dir/corpus/$target/." "$work/"
  fi
  if [[ $status -eq 0 ]]; then
    echo "-- fuzzing for ${seconds}s"
    "$binary" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" || status=1
  fi
  rm -rf "$work"
  rmdir "$crashes" 2>/dev/null
  return $status
}

jobs=${QUARVEL_FUZZ_JOBS:-$(nproc)}
scratch=$(mktemp -d)
logs=$scratch/logs
mkdir -p "$logs"
trap 'rm -rf "$scratch"' EXIT
failed=()

# report TARGET: shows how the target ended and its log.
report() {
  local target=$1
  if [[ $(cat "$logs/$target.rc" 2>/dev/null) == 0 ]]; then
    echo "== $target: passed"
  else
    failed+=("$target")
    echo "== $target: FAILED"
  fi
  cat "$logs/$target.log"
}

for target in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
    wait -n 2>/dev/null || true
  done
  {
    fuzz_one "$target" >"$logs/$target.log" 2>&1
    echo $? >"$logs/$target.rc"
  } &
done
wait
for target in "${targets[@]}"; do
  report "$target"
done

rmdir "$fuzz_dir/crashes" 2>/dev/null

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $fuzz_dir/crashes/)" >&2
  exit 1
fi
echo "fuzz: no failures"
