#!/usr/bin/env bash
# Interrupting a run with SIGINT: a hanging assembler is stopped (a second
# interrupt kills one that ignores the first), the linker never runs, and the
# run ends with its closing line and a non-zero exit code; a hanging linker
# is stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT and the program it began
# is removed, and one that runs when quarvel is killed goes with it; an
# interrupt while no tool runs ends the run at the next step. quarvel-query
# ends on each of those signals with 128 plus its number.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
mkdir app
make_module app App 0000000000A3 --import $RTS

# signal_bits PID FIELD: a signal mask line of /proc/PID/status (SigCgt,
# ShdPnd, ...) as a number.
signal_bits() {
  local value
  value=$(awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n "$value" ]] && echo $((16#$value))
}

# SIGINT is bit 1 of the masks.
catches_sigint() { local bits; bits=$(signal_bits "$1" SigCgt) && ((bits & 2)); }
sigint_pending() {
  local shared own
  shared=$(signal_bits "$1" ShdPnd) && own=$(signal_bits "$1" SigPnd) && (((shared | own) & 2))
}
sigint_taken() { ! sigint_pending "$1"; }
# The process is quarvel itself, not the shell before its exec (which may
# catch SIGINT too), and catches SIGINT.
quarvel_exe=$(readlink -f "$QUARVEL")
quarvel_catches_sigint() {
  [[ $(process_program "$1") == "$quarvel_exe" ]] && catches_sigint "$1"
}
gone() { ! kill -0 "$1" 2>/dev/null; }
has_file() { [[ -s "$1" ]]; }

# start_quarvel DIR ARGS...: quarvel in the background with stdout to
# $WORK/out and stderr to $WORK/err, run through the commands of the array
# launch (setsid: in a process group of its own, as a terminal's foreground
# job); sets pid. A background job of a shell without job control starts
# with SIGINT ignored; trap - INT undoes that, and the caught SIGINT of the
# running program is checked before any signal is sent, so the test cannot
# pass without delivering it.
launch=()
start_quarvel() {
  local dir=$1
  shift
  (cd "$dir" && trap - INT && exec "${launch[@]}" "$QUARVEL" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null) &
  pid=$!
  until_true 5 quarvel_catches_sigint "$pid" || fail "quarvel $* does not catch SIGINT"
}

# finish_quarvel [CHILD]: waits (at most 5 seconds) for quarvel to end; sets
# rc. When it does not end, it is killed, and so is CHILD.
finish_quarvel() {
  until_true 5 gone_or_zombie "$pid" || {
    kill -KILL "$pid" "$@"
    fail "quarvel did not end after the interrupt"
  }
  wait "$pid"
  rc=$?
}
gone_or_zombie() { gone "$1" || [[ $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) == Z ]]; }

# --- A hanging assembler: case, what the assembler does with SIGINT, the
# interrupts sent, the signal that ended it, and where the interrupts go:
# to quarvel alone (kill -INT PID) or, as a Ctrl-C at the terminal does, to
# its process group, which holds the assembler too.
while IFS='|' read -r name handling interrupts ended target; do
  tools="$WORK/tools-$name/"
  mkdir -p "$tools"
  printf '#!/bin/sh\n%s\necho $$ > "%s"\nexec sleep 30\n' "$handling" "$tools/as.pid" >"$tools/as"
  printf '#!/bin/sh\ntouch "%s"\n' "$tools/ld.ran" >"$tools/ld"
  chmod +x "$tools/as" "$tools/ld"
  launch=()
  [[ $target == group ]] && launch=(setsid)
  QUARVEL_TOOLPREFIX=$tools start_quarvel app App
  dest=$pid
  [[ $target == group ]] && dest=-$pid
  until_true 5 has_file "$tools/as.pid" || fail "$name: the assembler did not start"
  child=$(cat "$tools/as.pid")
  for ((sent = 0; sent < interrupts; sent++)); do
    # A signal still pending would merge with the next one.
    until_true 5 sigint_taken "$pid" || fail "$name: SIGINT not taken"
    ((sent == 0)) || kill -0 "$child" 2>/dev/null || fail "$name: the assembler ended on the first interrupt"
    kill -INT -- "$dest" || fail "$name: cannot signal $dest"
  done
  finish_quarvel "$child"
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
  check_eq "$name: exit code" 5 "$rc"
  check_eq "$name: closing line last" "Quarvel done ErrStatus: 2000" "$(tail -n 1 <<<"$out")"
  check_contains "$name: how the assembler ended" "$err" "killed by signal $ended"
  check_contains "$name: as Fail" "$err" "as Fail"
  check_contains "$name: interrupt said" "$err" "Quarvel run interrupted"
  check "$name: the assembler (pid $child) is still there" gone "$child"
  check "$name: the linker ran after the interrupt" test ! -e "$tools/ld.ran"
  check_lacks "$name: the linker ran after the interrupt" "$out" "ld -o"
done <<'EOF'
dies|:|1|2|process
ignores|trap '' INT|2|9|process
dies-ctrl-c|:|1|2|group
ignores-ctrl-c|trap '' INT|2|9|group
EOF

# --- A linker that hangs after it has begun the program, in place of an
# old one: case, the signal sent to quarvel, its exit code, the signal that
# quarvel passes on to the linker (SIGQUIT as SIGTERM, so no tool dumps
# core). An interrupt ends the linker, and the part it wrote goes with the
# link's own directory, where it wrote it; the old program stays (a
# hang-up of the terminal as much as a Ctrl-C); when quarvel is killed, the
# linker goes with it.
tools="$WORK/tools-ld/"
mkdir -p "$tools"
printf '#!/bin/sh\nexec %s "$@"\n' "$(command -v "$PPC_AS")" >"$tools/as"
printf '#!/bin/sh\nprintf part > "$2"\necho $$ > "%s"\nexec sleep 30\n' "$tools/ld.pid" >"$tools/ld"
chmod +x "$tools/as" "$tools/ld"
launch=()
while IFS='|' read -r name signal status ended; do
  rm -f "$tools/ld.pid"
  echo old >app/App
  QUARVEL_TOOLPREFIX=$tools start_quarvel app App
  until_true 5 has_file "$tools/ld.pid" || fail "$name: the linker did not start"
  child=$(cat "$tools/ld.pid")
  kill "-$signal" "$pid"
  if [[ $signal == KILL ]]; then
    wait "$pid"
    check "$name: the linker (pid $child) runs on after quarvel was killed" \
      until_true 5 gone_or_zombie "$child" || kill -KILL "$child"
    continue
  fi
  finish_quarvel "$child"
  err=$(cat "$WORK/err")
  check_eq "$name: exit code" "$status" "$rc"
  check_contains "$name: ld Fail" "$err" "ld Fail"
  check_contains "$name: how the linker ended" "$err" "killed by signal $ended"
  check_contains "$name: interrupt said" "$err" "Quarvel run interrupted"
  check_eq "$name: the program before" old "$(cat app/App)"
  check_eq "$name: the link's own directory is left" "" "$(ls app | grep '\.tools\.')"
  check "$name: the linker (pid $child) is still there" gone "$child"
done <<'EOF'
SIGINT|INT|5|2
SIGTERM|TERM|5|15
SIGHUP|HUP|5|1
SIGQUIT|QUIT|5|15
quarvel killed|KILL||
EOF
rm -f app/App

# --- An interrupt while no tool runs. The verbose listing of a large
# program goes into a pipe that is not read yet, so quarvel is held inside
# discovery when SIGINT comes; once the pipe is read, the run ends at the
# next module: no startup source, no tool.
"$M2OBJGEN" program big --rts-key $RTS_KEY --shape chain \
  --modules 1000 --dirs 1 --name-len 200 --seed 1 >/dev/null || fail "m2objgen program"
main=$(cat big/program.txt)
mkfifo "$WORK/listing"
exec 3<>"$WORK/listing"
(cd big/prog && trap - INT && exec "$QUARVEL" -verbose "$main" >"$WORK/listing" 2>"$WORK/err" </dev/null) &
pid=$!
until_true 5 quarvel_catches_sigint "$pid" || fail "quarvel does not catch SIGINT"
# Its first line in the pipe shows that quarvel runs its own code, past
# setting its handlers (an emulator catches SIGINT for the program it runs
# from its start, so the check above alone does not show it there).
read -r -t 10 -u 3 || fail "quarvel wrote nothing into the pipe"
kill -INT "$pid"
exec 4<"$WORK/listing" 3<&-
out=$(timeout 10 cat <&4)
exec 4<&-
finish_quarvel
check_eq "discovery: exit code" 20 "$rc"
check_eq "discovery: closing line last" "Quarvel done ErrStatus: 0000" "$(tail -n 1 <<<"$out")"
check_contains "discovery: interrupt said" "$(cat "$WORK/err")" "Quarvel run interrupted"
listed=$(grep -c '^M' <<<"$out")
check "discovery: $listed modules listed, expected it stopped inside the walk" \
  test "$listed" -gt 0 -a "$listed" -lt 1000
check_lacks "discovery: output made after the interrupt" "$out" "as  -o"
check "discovery: output made after the interrupt" test ! -e "big/prog/${main}_start.asm"

# --- quarvel-query interrupted: it says so, exits with 128 plus the signal's
# number, removes its temporary files and leaves the file of -o as it was.
uid=$(id -u)
export TMPDIR=$WORK/query-tmp
mkdir -p "$TMPDIR" query-out

# expect_query_left NAME FILE: the last query run left query-out holding only
# FILE, unchanged ("old"), and nothing in its temporary directory.
expect_query_left() {
  check_eq "$1: the output file is untouched" old "$(cat "query-out/$2")"
  check_eq "$1: nothing beside the output file" "$2" "$(ls -A query-out)"
  check_eq "$1: no temporary file" "" "$(ls -A "$TMPDIR/quarvel-$uid" 2>/dev/null)"
}

# pending SIGNAL COMMAND...: runs COMMAND with SIGNAL pending (blocked and
# sent before the exec), so that it arrives as soon as the program catches
# it, before discovery has read the first module.
pending() {
  python3 -c '
import os, signal, sys
sig = signal.Signals["SIG" + sys.argv[1]]
signal.signal(sig, signal.SIG_DFL)
signal.pthread_sigmask(signal.SIG_BLOCK, {sig})
os.kill(os.getpid(), sig)
os.execv(sys.argv[2], sys.argv[2:])' "$@"
}

# Interrupted in discovery: signal, status, the file of the case in
# query-out, the command line.
while IFS='|' read -r signal status file words; do
  name="query $words, SIG$signal in discovery"
  echo old >"query-out/$file"
  # shellcheck disable=SC2086 # the words are split
  out=$(cd app && pending "$signal" "$QUARVEL_QUERY" $words 2>"$WORK/err" </dev/null)
  rc=$?
  check_eq "$name: exit status" "$status" "$rc"
  check_eq "$name: what it says" "quarvel-query: interrupted by SIG$signal" "$(cat "$WORK/err")"
  check_eq "$name: no output" "" "$out"
  expect_query_left "$name" "$file"
  rm "query-out/$file"
done <<CASES
INT|130|app.json|json App -o $WORK/query-out/app.json
TERM|143|app.json|json App -o $WORK/query-out/app.json
HUP|129|app.json|json App -o $WORK/query-out/app.json
QUIT|131|app.json|json App -o $WORK/query-out/app.json
INT|130|app.svg|graph --svg App -o $WORK/query-out/app.svg
TERM|143|order.txt|order App
CASES

# While dot renders: a dot that writes part of its SVG and then waits, or
# fails. Case, what dot does then, the signal sent, status, message.
dots="$WORK/dots"
mkdir -p "$dots"
while IFS='|' read -r name then signal status message; do
  printf '#!/bin/sh\nprintf "<svg" > "$4"\necho $$ > "%s"\n%s\n' "$dots/dot.pid" "$then" >"$dots/dot"
  chmod +x "$dots/dot"
  rm -f "$dots/dot.pid"
  echo old >query-out/app.svg
  (cd app && trap - INT && PATH=$dots:$PATH exec "$QUARVEL_QUERY" graph --svg App \
    -o "$WORK/query-out/app.svg" 2>"$WORK/err" </dev/null) &
  pid=$!
  until_true 5 has_file "$dots/dot.pid" || fail "$name: dot did not start"
  child=$(cat "$dots/dot.pid")
  [[ -z $signal ]] || kill "-$signal" "$pid"
  finish_quarvel "$child"
  check_eq "$name: exit status" "$status" "$rc"
  check_contains "$name: what it says" "$(cat "$WORK/err")" "quarvel-query: $message"
  check "$name: dot (pid $child) is still there" gone "$child"
  expect_query_left "query graph --svg, $name" app.svg
done <<'CASES'
SIGINT to quarvel-query|exec sleep 30|INT|130|interrupted by SIGINT
SIGTERM to quarvel-query|exec sleep 30|TERM|143|interrupted by SIGTERM
SIGHUP to quarvel-query|exec sleep 30|HUP|129|interrupted by SIGHUP
dot fails|exit 1||2|dot could not render the graph
CASES

# --- An output that is a FIFO no process reads: the run waits for a reader
# and says so on standard error, an interrupt ends the wait with the usual message and status, and a
# reader that comes late gets the whole text, as a regular file would have
# it. Case, the signal (none: a reader comes), the exit status, what
# standard error says, the command (its output named OUT).
fifo=$WORK/fifo
while IFS='|' read -r name signal status said words; do
  # No error file of the case before, whose line the wait below would see.
  rm -f "$fifo" "$WORK/plain" "$WORK/err" app/App
  mkfifo "$fifo"
  # shellcheck disable=SC2086 # the words are split
  (cd app && trap - INT && exec env ${words//OUT/$fifo} >"$WORK/out" 2>"$WORK/err" </dev/null) &
  pid=$!
  until_true 5 catches_sigint "$pid" || fail "$name: it does not catch SIGINT"
  # A link writes its depfile once ld has made the program; the query's
  # output comes a moment after its start. Either says that it waits.
  check "$name: says that it waits for a reader" wait_for "$WORK/err" "aiting for a reader of $fifo"
  check "$name: waits for a reader" kill -0 "$pid"
  if [[ -n $signal ]]; then
    kill "-$signal" "$pid"
    finish_quarvel
  else
    got=$(timeout 10 cat "$fifo")
    finish_quarvel
    # shellcheck disable=SC2086 # the words are split
    (cd app && env ${words//OUT/$WORK/plain} >/dev/null 2>&1 </dev/null)
    check_eq "$name: what the reader got" "$(cat "$WORK/plain")" "$got"
  fi
  check_eq "$name: exit status" "$status" "$rc"
  check_contains "$name: what it says" "$(cat "$WORK/err")" "$said"
done <<CASES
depfile, SIGINT|INT|5|Quarvel run interrupted|QUARVEL_DEPFILE=OUT $QUARVEL App
depfile, SIGHUP|HUP|5|Quarvel run interrupted|QUARVEL_DEPFILE=OUT $QUARVEL App
depfile, a late reader||0||QUARVEL_DEPFILE=OUT $QUARVEL App
query json -o, SIGINT|INT|130|quarvel-query: interrupted by SIGINT|$QUARVEL_QUERY json App -o OUT
query json -o, SIGTERM|TERM|143|quarvel-query: interrupted by SIGTERM|$QUARVEL_QUERY json App -o OUT
query json -o, a late reader||0||$QUARVEL_QUERY json App -o OUT
CASES

# A reader that holds the FIFO open and reads nothing: the write of a json
# document larger than the pipe holds waits, and an interrupt ends it.
rm -f "$fifo" "$WORK/err"
mkfifo "$fifo"
exec 5<>"$fifo"
(cd big/prog && trap - INT && exec "$QUARVEL_QUERY" json "$main" -o "$fifo" \
  >"$WORK/out" 2>"$WORK/err" </dev/null) &
pid=$!
until_true 5 catches_sigint "$pid" || fail "quarvel-query does not catch SIGINT"
check "a reader that reads nothing: says that the write waits" \
  wait_for "$WORK/err" "waiting for a reader of $fifo"
check "a reader that reads nothing: the write waits" kill -0 "$pid"
kill -INT "$pid"
finish_quarvel
exec 5<&-
check_eq "a reader that reads nothing: exit status" 130 "$rc"
check_eq "a reader that reads nothing: what it says" \
  "quarvel-query: waiting for a reader of $fifo"$'\n'"quarvel-query: interrupted by SIGINT" \
  "$(cat "$WORK/err")"
e2e_done
