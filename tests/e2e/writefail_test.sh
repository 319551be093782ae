#!/usr/bin/env bash
# Writes that fail: a full file system or a file size limit while the
# startup source or the link script is written. The run must stop with the
# error of that file (6 for the startup source, 15 for the link script),
# remove what was written of it, run no tool after it and exit non-zero.
# The failures are real: tiny tmpfs mounts (when this runs as root and may
# mount) and RLIMIT_FSIZE with SIGXFSZ at its default action, which quarvel
# and quarvel-query ignore. A small program fails when its file is flushed
# at close, a large one (startup source and link script past the 64 KiB
# output buffer) in the middle of writing; quarvel-query -o fails as well.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
uid=$(id -u)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m"; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The programs: Small of two modules, Big of 3000 generated ones in a
# directory whose long name makes the link script long too.
make_module small Util 0000000000A1 --import $RTS --init
make_module small Small 0000000000A3 --import Util:0000000000A1 --import $RTS --init --term
big="big-program-in-a-directory-whose-name-lengthens-every-object-path"
"$M2OBJGEN" program $big --rts-key "$RTS_KEY" --modules 3000 --dirs 1 \
  --program Big >/dev/null || fail "m2objgen program"
# The objects of Big are found through -indir (a file name too long for the
# module argument's path field could not be given as the argument).
declare -A args=([Small]=small/Small [Big]="-indir $WORK/$big/prog Big" [Grown]=grown/Small)
# Grown is Small after its program module grew: the startup files are as
# small as before, the program is 36 KiB.
make_module grown Util 0000000000A1 --import $RTS --init
make_module grown Small 0000000000A3 --import Util:0000000000A1 --import $RTS --init --term \
  --procs 1000

# link PROGRAM OUTDIR [WRAPPER...]: quarvel on the program, its output and
# error output in out, the exit code in rc.
link() {
  local prog=$1 outdir=$2
  shift 2
  # shellcheck disable=SC2086 # the arguments are split into words
  out=$("$@" "$QUARVEL" -outdir "$outdir" ${args[$prog]} 2>&1 </dev/null)
  rc=$?
}

# Both programs link; Big's files are larger than the output buffer.
mkdir ref
for prog in Small Big; do
  link $prog ref
  expect_eq "$prog links: $out" 0 "$rc"
  [[ -x ref/$prog ]] || fail "$prog was not linked"
done
for file in ref/Big_start.asm "$TMPDIR/quarvel-$uid/Big.lnk"; do
  (($(stat -c %s "$file") > 65536)) || fail "$file is not larger than the output buffer"
done
rm -rf ref "$TMPDIR/quarvel-$uid"/*

# check_startup_fail NAME PROGRAM OUTDIR REASON: the last run failed on
# the startup source OUTDIR/PROGRAM_start.asm with REASON.
check_startup_fail() {
  local name=$1 prog=$2 outdir=$3 reason=$4 file="$3/$2_start.asm"
  check_contains "$name: error 6" "$out" "ERROR: Can't Open Output File '$file'!"
  check_contains "$name: the write error" "$out" "$file: write failed: $reason"
  check_contains "$name: status" "$out" "Quarvel done ErrStatus: 0040"
  check_eq "$name: exit code" 5 "$rc"
  check_lacks "$name: a tool ran" "$out" "${QUARVEL_TOOLPREFIX}as "
  check_lacks "$name: a tool ran" "$out" "${QUARVEL_TOOLPREFIX}ld "
  local left
  for left in "$file" "$outdir/${prog}_start.o" "$outdir/$prog" "$TMPDIR/quarvel-$uid/$prog.lnk"; do
    check "$name: $left is left" test ! -e "$left"
  done
}

# check_lnk_fail NAME PROGRAM OUTDIR TMP REASON: the last run, with TMPDIR
# TMP, failed on the link script with REASON. The assembler has run before.
check_lnk_fail() {
  local name=$1 prog=$2 outdir=$3 file="$4/quarvel-$uid/$2.lnk" reason=$5
  check_contains "$name: error 15" "$out" "ERROR: Quarvel unclassified error"
  check_contains "$name: the write error" "$out" "$file: write failed: $reason"
  check_contains "$name: status" "$out" "Quarvel done ErrStatus: 8000"
  check_eq "$name: exit code" 5 "$rc"
  check_contains "$name: the assembler ran" "$out" "${QUARVEL_TOOLPREFIX}as "
  check_lacks "$name: the linker ran" "$out" "${QUARVEL_TOOLPREFIX}ld "
  check "$name: $file is left" test ! -e "$file"
  check "$name: $outdir/$prog was linked" test ! -e "$outdir/$prog"
}

# check_ld_fail NAME OUTDIR: the last run, of Grown after Small had been
# linked into OUTDIR, wrote its startup files and ld could not write the
# program: ld wrote it in the link's own directory, which is gone with
# what ld wrote, so the program linked before stays, as do the startup
# object and the link script.
check_ld_fail() {
  local name=$1 outdir=$2
  check_eq "$name: exit code" 5 "$rc"
  check_contains "$name: ld Fail" "$out" "ld Fail"
  check "$name: the program linked before is gone" test -s "$outdir/Small"
  check_eq "$name: the link's own directory is left" "" "$(ls "$outdir" | grep '\.tools\.')"
  check "$name: no startup object" test -s "$outdir/Small_start.o"
  check "$name: no link script" test -s "$TMPDIR/quarvel-$uid/Small.lnk"
}

# --- Full file systems.
# tmpfs DIR SIZE full|empty [OPTION]: a tmpfs of SIZE at DIR, filled up
# with full, mounted with OPTION too.
tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=$2,mode=0755${4:+,$4}" tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
  mkdir -m 0700 "$1/quarvel-$uid"
  if [[ $3 == full ]]; then
    dd if=/dev/zero of="$1/fill" bs=1k 2>/dev/null
    ! printf x 2>/dev/null >"$1/probe" || fail "$1 is not full"
  fi
}

if [[ $uid -ne 0 ]]; then
  echo "SKIP: full file systems: not running as root, cannot mount a tmpfs"
elif ! tmpfs "$WORK/fs-probe" 16k empty; then
  echo "SKIP: full file systems: mount -t tmpfs was refused"
else
  mkdir out
  tmpfs fullout 16k full
  link Small fullout
  check_startup_fail "startup source on a full file system" Small fullout "No space left on device"

  tmpfs smallout 16k empty
  link Big smallout
  check_startup_fail "large startup source on a 16 KiB file system" Big smallout \
    "No space left on device"

  tmpfs fulltmp 16k full
  TMPDIR=$WORK/fulltmp link Small out
  check_lnk_fail "link script on a full file system" Small out "$WORK/fulltmp" \
    "No space left on device"

  tmpfs smalltmp 16k empty
  TMPDIR=$WORK/smalltmp link Big out
  check_lnk_fail "large link script on a 16 KiB file system" Big out "$WORK/smalltmp" \
    "No space left on device"

  tmpfs fullprog 16k empty
  link Small fullprog
  expect_eq "Small into a 16 KiB file system: $out" 0 "$rc"
  link Grown fullprog
  check_ld_fail "a program that does not fit" fullprog
  rm -f "$TMPDIR/quarvel-$uid/Small.lnk"
  rm -rf out

  # Room for the graph's DOT text in T: but no file more, for dot's error
  # file: the fault is told, with no advice to install Graphviz.
  tmpfs inodetmp 16k empty nr_inodes=3
  out=$(cd small && TMPDIR=$WORK/inodetmp "$QUARVEL_QUERY" graph --svg Small 2>&1)
  rc=$?
  name="query graph --svg without room for dot's error file"
  check_eq "$name: exit status" 2 "$rc"
  check_eq "$name: the fault" \
    "quarvel-query: $WORK/inodetmp/quarvel-$uid/graph-err: cannot open: No space left on device" \
    "$out"
  check_lacks "$name: the advice" "$out" "install Graphviz"
  check_eq "$name: no temporary file" "" "$(ls -A "$WORK/inodetmp/quarvel-$uid")"
fi

# --- A file size limit (in KiB blocks), SIGXFSZ at its default action (it
# would end the run, leaving a part of the file); the run must ignore it, so
# that the write fails with EFBIG and is told as the write error of its file.
limited() {
  local blocks=$1
  shift
  (ulimit -f "$blocks" && exec env --default-signal=XFSZ "$@")
}
mkdir out
link Small out limited 0
check_startup_fail "startup source with no file size allowed" Small out "File too large"
link Big out limited 16
check_startup_fail "large startup source past a 16 KiB limit" Big out "File too large"
link Small out
expect_eq "Small without a limit: $out" 0 "$rc"
link Grown out limited 8
check_ld_fail "a program past an 8 KiB limit" out

# quarvel-query -o past the limit: the write error of its file, status 2,
# the old file as it was and nothing left beside it or in the temporary
# directory. Command line, the file named in the error.
mkdir query-out query-tmp
export TMPDIR=$WORK/query-tmp
tmp="$TMPDIR/quarvel-$uid"
while IFS='|' read -r words named; do
  echo old >query-out/small
  # shellcheck disable=SC2086 # the words are split
  out=$(cd small && limited 0 "$QUARVEL_QUERY" $words -o "$WORK/query-out/small" 2>&1)
  rc=$?
  check_eq "query $words past the limit: exit status" 2 "$rc"
  check_contains "query $words past the limit: the error" "$out" "quarvel-query: $named"
  check_contains "query $words past the limit: the reason" "$out" ": write failed: File too large"
  check_eq "query $words past the limit: the file is untouched" old "$(cat query-out/small)"
  check_eq "query $words past the limit: nothing beside it" small "$(ls -A query-out)"
  check_eq "query $words past the limit: no temporary file" "" "$(ls -A "$tmp" 2>/dev/null)"
done <<CASES
json Small|$WORK/query-out/small
graph --svg Small|$tmp/graph-
CASES
e2e_done
