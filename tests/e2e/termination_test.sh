#!/usr/bin/env bash
# Modules with a termination body and no initialisation body, linked by
# quarvel with the real assembler and ld and run under qemu-ppc: such a
# module counts as started once the initialisation has reached its place,
# and is terminated in reverse order, once, and only then.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# link DIR ARGS...: quarvel run in DIR; the run must succeed.
link() {
  quarvel_in "$@"
  check_eq "link in $1: exit code ($err)" 0 "$rc"
}

# --- A termination-only module between two initialised ones.
make_module mid A 00000000C001 --import $RTS --init --term
make_module mid T 00000000C002 --import $RTS --term
make_module mid C 00000000C003 --import $RTS --init --term
make_module mid Main 00000000C004 --import A:00000000C001 --import T:00000000C002 \
  --import C:00000000C003 --import $RTS --init
query_in mid order Main
check_eq "between two: the initialisation order" $'SystemRTS\nA\nT\nC\nMain' "$(cut -f1 <<<"$out")"
check_eq "between two: the order shows the bodies as they are" "term" \
  "$(awk -F'\t' '$1 == "T" { print $3 }' <<<"$out")"
query_in mid json Main
check_eq "between two: json shows the bodies as they are" "false true" \
  "$(jq -r '.modules[] | select(.name == "T") | "\(.init) \(.term)"' <<<"$out")"
link mid Main -verbose
check_contains "between two: the startup echo" "$out" \
  $'----- inits -----\nA\nC\nMain\n----- terms -----\nC\nT\nA\n'
check_lacks "between two: no hint" "$err" "cannot be linked"
check_eq "between two: every module terminated in reverse order" \
  $'init A\ninit C\ninit Main\nterm C\nterm T\nterm A' "$(run_ppc mid/Main)"
check_eq "between two: the exit status" 0 "$(run_ppc mid/Main >/dev/null; echo $?)"

# The startup source is that of the program in which T has an empty
# initialisation body as well, less the call of that body: T owns the same
# state byte, and the frame and the data block are the same.
mkdir both
cp mid/A.o mid/C.o mid/Main.o both/
make_module both T 00000000C002 --import $RTS --init --term
link both Main
check_eq "the startup source differs by the call alone" "$(grep -vx '   bl T\$_init' both/Main_start.asm)" \
  "$(cat mid/Main_start.asm)"
check_eq "that program calls the body" 1 "$(grep -cx '   bl T\$_init' both/Main_start.asm)"

# --- A halt in an initialisation body before the termination-only module
# is reached: it is not terminated. After it: it is.
make_module halt Halter 00000000C005 --import $RTS --init --term --halt-in-init
make_module halt T 00000000C002 --import $RTS --term
while IFS='|' read -r first second expected; do
  make_module halt Main 00000000C006 --import "$first" --import "$second" --import $RTS --init
  link halt Main
  ran=$(run_ppc halt/Main)
  status=$?
  check_eq "halt, imports $first then $second: the exit status" 20 "$status"
  check_eq "halt, imports $first then $second: the bodies run" "${expected//;/$'\n'}" "$ran"
done <<'CASES'
Halter:00000000C005|T:00000000C002|init Halter;term Halter
T:00000000C002|Halter:00000000C005|init Halter;term Halter;term T
CASES

# --- A program module with a termination body alone: started last,
# terminated first.
make_module prog Lib 00000000C007 --import $RTS --init --term
make_module prog Main 00000000C008 --import Lib:00000000C007 --import $RTS --term
link prog Main
check_eq "termination-only program module" $'init Lib\nterm Main\nterm Lib' "$(run_ppc prog/Main)"
e2e_done
