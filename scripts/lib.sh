# Helpers of the test scripts (run-tests.sh, cross-test.sh), sourced by
# them: a build or a test run whose log stays short.

# The lines of a log that say nothing when all is well: make's progress
# lines and ctest's lines of tests that started and passed.
progress_lines='^\[ *[0-9]+%\] |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^ *Start +[0-9]+: '

# quiet LOG COMMAND...: runs COMMAND with its output in LOG, then shows that
# output without the progress lines; answers COMMAND's status.
quiet() {
  local log=$1 status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  grep -v -E "$progress_lines" "$log" || true
  return "$status"
}

# configure LOG ARGUMENTS...: runs cmake with ARGUMENTS, its output in LOG,
# which is shown only when it fails.
configure() {
  local log=$1
  shift
  cmake "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
}

# build DIR: builds the configured tree DIR.
build() {
  quiet "$1/build.log" cmake --build "$1" -j"$(nproc)"
}

# run_ctest DIR: runs the tests of DIR.
run_ctest() {
  quiet "$1/ctest.log" ctest --test-dir "$1" -j"$(nproc)" --output-on-failure
}
