#!/usr/bin/env bash
# QUARVEL_QUIET=1, for a link in a build: a link that succeeds writes nothing
# on standard output and leaves out exactly the tools' warnings about
# quarvel's own text (the assembler's on the startup source, ld's on the
# link script); any other tool line stays, and a run that fails shows all
# it would have shown, in the same order.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
make_module app Main 0000000000C1 --import $RTS --init

# The real tools behind a prefix of the test's own: each runs the real one
# and then does what the file TOOL.extra says, as shell code (nothing when
# it is empty); its exit status is the real tool's unless the code exits.
tools=$WORK/tools/
mkdir -p "$tools"
for tool in as ld; do
  real=$(command -v "powerpc-linux-gnu-$tool")
  printf '#!/bin/sh\n%s "$@" || exit\n. %s\n' "$real" "$tools/$tool.extra" >"$tools/$tool"
  chmod +x "$tools/$tool"
  : >"$tools/$tool.extra"
done
export QUARVEL_TOOLPREFIX=$tools

# both DIR ARGS: quarvel in DIR, standard output and error in one, as a
# terminal or a build log shows them; sets both and rc.
both() {
  both=$(cd "$1" && "$QUARVEL" "${@:2}" 2>&1 </dev/null)
  rc=$?
}

# A clean link: nothing at all, and the program it made runs.
QUARVEL_QUIET=1 quarvel_in app Main
check_eq "a clean quiet link: exit code" 0 "$rc"
check_eq "a clean quiet link: standard output" "" "$out"
check_eq "a clean quiet link: standard error" "" "$err"
check_eq "a clean quiet link: the program" "init Main" "$(run_ppc app/Main)"
check "a clean quiet link leaves no error file in T:" test ! -e "$TDIR/Main.errors"
quarvel_in app Main
check_contains "without it, the assembler's warning" "$err" \
  ": Warning: invalid register expression"
for value in 0 yes ""; do
  QUARVEL_QUIET=$value quarvel_in app Main
  check_contains "QUARVEL_QUIET='$value' is not quiet" "$out" "Quarvel done ErrStatus: 0000"
done

# Other tool lines stay, in order: another warning on the startup source
# keeps the assembler's header above it, and ld's warning about another
# file is ld's own.
echo "echo 'Main_start.asm:1: Warning: another warning' >&2" >"$tools/as.extra"
echo "echo 'ld: warning: other.lnk contains output sections; did you forget -T?' >&2" \
  >"$tools/ld.extra"
QUARVEL_QUIET=1 quarvel_in app Main
check_eq "other tool lines: exit code" 0 "$rc"
check_eq "other tool lines: standard output" "" "$out"
check_eq "other tool lines: only those" "Main_start.asm: Assembler messages:
Main_start.asm:1: Warning: another warning
ld: warning: other.lnk contains output sections; did you forget -T?" "$err"

# A link that fails shows everything, as without QUARVEL_QUIET: an ld that
# fails after its warning, a key mismatch, a missing module.
echo 'echo "ld: it failed" >&2; exit 1' >"$tools/ld.extra"
: >"$tools/as.extra"
make_module stale Counter 0C0000000002 --import $RTS --init
make_module stale Main 0D0000000001 --import Counter:0C0000000001 --import $RTS --init
make_module missing Main 0D0000000002 --import Gone:0C0000000003 --import $RTS --init
while IFS='|' read -r dir code shown; do
  both "$dir" Main
  loud=$both loud_rc=$rc
  QUARVEL_QUIET=1 both "$dir" Main
  check_eq "a failed link in $dir: exit code" "$loud_rc" "$rc"
  check_eq "a failed link in $dir: as without QUARVEL_QUIET" "$loud" "$both"
  check_contains "a failed link in $dir: its closing line" "$both" "ErrStatus: $code"
  check_contains "a failed link in $dir: $shown" "$both" "$shown"
done <<'CASES'
app|4000|contains output sections; did you forget -T?
stale|0020|mismatching clients: Main
missing|0001|Gone.o, imported by Main
CASES
: >"$tools/ld.extra"

# A mutual import: the warning is standard output's and goes; the line
# that explains it stays.
make_module cycle Editor 0E0000000001 --import Undo:0E0000000002 --import $RTS --init
make_module cycle Undo 0E0000000002 --import Editor:0E0000000001 --import $RTS --init
make_module cycle Main 0E0000000003 --import Editor:0E0000000001 --import $RTS --init
QUARVEL_QUIET=1 quarvel_in cycle Main
check_eq "a mutual import: exit code" 0 "$rc"
check_eq "a mutual import: standard output" "" "$out"
check_contains "a mutual import: the line that explains it" "$err" \
  "Undo's initialisation runs before Editor's"

# The error file is the tool's own: a link left at its name in "T:" is
# removed, not followed, and a second user cannot reach the directory.
echo kept >victim
ln -sf "$WORK/victim" "$TDIR/Main.errors"
QUARVEL_QUIET=1 quarvel_in app Main
check_eq "a link at the error file's name: the link succeeds" 0 "$rc"
check_eq "a link at the error file's name: its target is untouched" kept "$(cat victim)"
check "a link at the error file's name: nothing left there" test ! -e "$TDIR/Main.errors" -a ! -L "$TDIR/Main.errors"
if second_user "a second user at the error file"; then
  check "the second user cannot put a file at the error file's name" \
    as_second sh -c "! ln -s /dev/null '$TDIR/Main.errors' 2>/dev/null"
fi

# A quiet link that waits says so at once, as any link does: for its turn
# while another link of the program holds the link script (that link's ld
# waits for a file that the test makes once the quiet link has said it
# waits), and for the reader of a FIFO that QUARVEL_DEPFILE names.
make_module turn Main 0000000000C1 --import $RTS --init
echo "case \"\$PWD\" in */app) touch '$WORK/ld-started'; until [ -e '$WORK/go' ]; do sleep 0.05; done ;; esac" \
  >"$tools/ld.extra"
(cd app && "$QUARVEL" Main >"$WORK/first.out" 2>&1 </dev/null; echo $? >"$WORK/first.rc") &
until_true 60 test -e "$WORK/ld-started" || fail "the first link's ld did not start"
(cd turn && QUARVEL_QUIET=1 "$QUARVEL" Main >/dev/null 2>"$WORK/turn.err" </dev/null
  echo $? >"$WORK/turn.rc") &
check "a quiet link waiting for its turn says so while it waits" \
  wait_for "$WORK/turn.err" "Waiting for $TDIR/Main.lnk: another link of Main is using it"
touch "$WORK/go"
wait
check_eq "the first link and the quiet one that waited: exit codes" "0 0" \
  "$(cat "$WORK/first.rc") $(cat "$WORK/turn.rc")"
: >"$tools/ld.extra"
mkfifo "$WORK/rule.fifo"
(cd app && QUARVEL_QUIET=1 QUARVEL_DEPFILE=$WORK/rule.fifo "$QUARVEL" Main >/dev/null \
  2>"$WORK/fifo.err" </dev/null; echo $? >"$WORK/fifo.rc") &
check "a quiet link waiting for the depfile's reader says so while it waits" \
  wait_for "$WORK/fifo.err" "Waiting for a reader of $WORK/rule.fifo"
rule=$(timeout 60 cat "$WORK/rule.fifo")
wait
check_eq "the quiet link that waited for its reader: exit code" 0 "$(cat "$WORK/fifo.rc")"
check_contains "the reader of the FIFO gets the rule" "$rule" "Main: "
e2e_done
