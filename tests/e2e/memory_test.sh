#!/usr/bin/env bash
# Out of memory: every quarvel-query view of a program of 10,000 modules,
# and quarvel's link of it, run under a range of address-space limits
# (ulimit -v). Each run either gives the answer it gives without a limit,
# byte for byte, or fails cleanly: quarvel-query with exit status 2 and
# "out of memory making" what it was making, quarvel with exit code 20 and
# "Quarvel out of memory"; never an abort, a crash or a cut answer. The
# smallest limit must be too small for each, so that the failing side is
# tried too.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

limits=$(seq 8000 3000 44000)
largest=44000
limited() {
  local kb=$1
  shift
  (ulimit -v "$kb" && exec "$@")
}
# A sanitizer build reserves more address space than any of these limits,
# and an emulator needs more for itself: they cannot be tried so. The
# sanitizer's complaint that it cannot start goes to the probe's standard
# error, not to the report files that the test script fails on.
built_command "$QUARVEL_QUERY"
if ! ASAN_OPTIONS=${ASAN_OPTIONS:-}:log_path=stderr limited "$largest" "${command[@]}" --version \
  >/dev/null 2>&1; then
  echo "SKIP: out of memory: this build does not start under ulimit -v $largest"
  e2e_done
fi

dir=$WORK/big
"$M2OBJGEN" program "$dir" --rts-key "$RTS_KEY" --modules 10000 >/dev/null ||
  fail "m2objgen program"
cp "$M2LIB/SystemRTS.o" "$dir/lib/"
mkdir -p "$dir/out"
# Fifty modules of the program's directory shadow a copy in the library.
for f in $(ls "$dir"/prog/*.o | head -50); do cp "$f" "$dir/lib/"; done
export QUARVEL_M2LIB=$dir/lib
program=prog/$(cat "$dir/program.txt")
module=$(sed -n 5p "$dir/order.txt")

# run KB COMMAND...: the command in $dir, with a limit unless KB is "none";
# sets out, err and rc.
run() {
  local kb=$1
  shift
  if [[ $kb == none ]]; then
    out=$(cd "$dir" && timeout 120 "$@" 2>"$WORK/err" </dev/null)
  else
    out=$(cd "$dir" && timeout 120 bash -c 'ulimit -v "$0" && exec "$@"' "$kb" "$@" \
      2>"$WORK/err" </dev/null)
  fi
  rc=$?
  err=$(cat "$WORK/err")
}

# VIEW | its words after quarvel-query
while IFS='|' read -r view words; do
  view=${view// /}
  read -r -a words <<<"${words//PROGRAM/$program}"
  words=("${words[@]//MODULE/$module}")
  run none "${command[@]}" "${words[@]}" -indir indir
  want=$out want_rc=$rc
  check "$view: no answer without a limit ($rc): $err" test "$rc" -le 1
  failed=0
  for kb in $limits; do
    run "$kb" "${command[@]}" "${words[@]}" -indir indir
    if [[ $rc -eq $want_rc ]]; then
      check_eq "$view under $kb KB: the answer" "$want" "$out"
    else
      failed=$((failed + 1))
      check_eq "$view under $kb KB: exit status ($err)" 2 "$rc"
      check "$view under $kb KB: out of memory is said: $err" \
        grep -qE "^quarvel-query: out of memory making (the|the record of module) " <<<"$err"
      check_lacks "$view under $kb KB: no abort" "$err" "terminate called"
    fi
  done
  check "$view: the smallest limit was too small" test "$failed" -gt 0
done <<'VIEWS'
order    | order PROGRAM
objects  | objects PROGRAM
json     | json PROGRAM
graph    | graph PROGRAM
why      | why PROGRAM MODULE
size     | size PROGRAM
shadowed | shadowed PROGRAM
rebuild  | rebuild PROGRAM
report   | report PROGRAM
diff     | diff PROGRAM PROGRAM
VIEWS

# quarvel itself, with tools that do nothing.
built_command "$QUARVEL"
export QUARVEL_TOOLPREFIX=$NOOP_TOOLS TMPDIR=$dir/out
run none "${command[@]}" "$program" -indir indir -outdir out/
want=$out
check_eq "quarvel without a limit: exit code ($err)" 0 "$rc"
failed=0
for kb in $limits; do
  run "$kb" "${command[@]}" "$program" -indir indir -outdir out/
  if [[ $rc -eq 0 ]]; then
    check_eq "quarvel under $kb KB: standard output" "$want" "$out"
  else
    failed=$((failed + 1))
    check_eq "quarvel under $kb KB: exit code ($out $err)" 20 "$rc"
    check_contains "quarvel under $kb KB: out of memory is said" "$err" "Quarvel out of memory"
  fi
done
check "quarvel: the smallest limit was too small" test "$failed" -gt 0
e2e_done
