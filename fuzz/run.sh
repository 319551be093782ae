#!/usr/bin/env bash
# Runs the libFuzzer targets.
#
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
#
# Builds the fuzz tree (build-fuzz/, clang) when needed, then runs each
# TARGET (default: every fuzz/*_fuzz.cpp) for SECONDS (default 30) on a
# working copy of its seed corpus fuzz/corpus/<target>/, so the seeds stay as
# they are. Crash, leak, timeout and out-of-memory inputs are kept under
# fuzz/crashes/<target>/. Exits non-zero when a target failed.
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

failed=()
for target in "${targets[@]}"; do
  work=$fuzz_dir/corpus-work/$target
  crashes=$fuzz_dir/crashes/$target
  rm -rf "$work"
  mkdir -p "$work" "$crashes"
  if [[ -d $fuzz_dir/corpus/$target ]]; then
    cp -R "$fuzz_dir/corpus/$target/." "$work/"
  fi
  echo "== $target: ${seconds}s"
  if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work"; then
    failed+=("$target")
  fi
  rm -rf "$work"
  rmdir "$crashes" 2>/dev/null
done

rmdir "$fuzz_dir/crashes" "$fuzz_dir/corpus-work" 2>/dev/null

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $fuzz_dir/crashes/)" >&2
  exit 1
fi
echo "fuzz: no failures"
