#!/usr/bin/env bash
# Hostile places: a symbolic link or a FIFO planted at the startup source or
# at the link script, a temporary directory that is not private, and
# several links at once in the same directories.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# link ARGS...: quarvel in $WORK/app; sets out, err, rc.
link() { quarvel_in "$WORK/app" "$@"; }

mkdir -p app/out
make_module app Prog 0000000000D1 --import $RTS --init --term
link -outdir out Prog
expect_eq "plain link" 0 "$rc"
rm -f app/out/Prog app/out/Prog_start.asm app/out/Prog_start.o "$TDIR/Prog.lnk"

# --- Something planted at an output path: a symbolic link is replaced
# and its target left alone; a FIFO is refused, and the run never hangs on
# it. The startup source comes first, so no tool runs (error 6); at the link
# script the assembler has run but ld does not (error 15).
echo "keep me" > victim
for place in startup script; do
  if [[ $place == startup ]]; then
    path=app/out/Prog_start.asm
    line="ERROR: Can't Open Output File 'out/Prog_start.asm'!"$'\n'"Quarvel done ErrStatus: 0040"
  else
    path=$TDIR/Prog.lnk
    line=$'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
  fi
  what="symlink at the $place"
  rm -f "$path" app/out/Prog
  ln -s "$WORK/victim" "$path"
  link -outdir out Prog
  check_eq "$what: exit code ($err)" 0 "$rc"
  check "$what: the link is replaced by a file" test -f "$path" -a ! -L "$path"
  check_eq "$what: link target untouched" "keep me" "$(cat victim)"
  check_eq "$what: the program" $'init Prog\nterm Prog' "$(run_ppc app/out/Prog)"
  rm -f app/out/Prog
  what="fifo at the $place"
  rm -f "$path"
  mkfifo "$path"
  link -outdir out Prog
  check "$what: the run hangs" test "$rc" != 124
  check_eq "$what: exit code" 5 "$rc"
  check_contains "$what: error line" "$out" "$line"
  check_contains "$what: reason names the path" "$err" "${path#app/}: "
  check_lacks "$what: ld ran" "$out" "ld -o"
  [[ $place == script ]] || check_lacks "$what: as ran" "$out" "as  -o"
  check "$what: a program was linked" test ! -e app/out/Prog
  check_eq "$what: link target untouched" "keep me" "$(cat victim)"
  rm -f "$path"
done
check_contains "FIFO reason" "$err" "not a regular file"

# --- A temporary directory that is not private is refused: error 15, the
# reason on standard error, nothing written into it.
mkdir -p "$WORK/real-tmp"
for case in "owned by another user|chown nobody|owned by another user" \
  "group-writable|chmod 0770|writable by group or others" \
  "a symbolic link|link|not a directory (or a symbolic link)"; do
  IFS='|' read -r what how reason <<< "$case"
  if [[ $how == chown* && $(id -u) != 0 ]]; then
    echo "skipped (needs root): T: $what"
    continue
  fi
  base="$WORK/t-${how// /}"
  shared="$base/quarvel-$(id -u)"
  mkdir -p "$base"
  if [[ $how == link ]]; then
    ln -s "$WORK/real-tmp" "$shared"
  else
    mkdir -m 0700 "$shared"
    $how "$shared" || fail "$what: cannot prepare $shared"
  fi
  TMPDIR=$base quarvel_in app -outdir out Prog
  check_eq "T: $what: exit code" 5 "$rc"
  check_contains "T: $what: error line" "$out" \
    $'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
  check_contains "T: $what: reason" "$err" \
    "Temporary directory refused: $shared: $reason"
  check_lacks "T: $what: ld ran" "$out" "ld -o"
  check_eq "T: $what: nothing written there" "" "$(ls -A "$shared/")"
done

# --- A directory at the program's or the map file's name, or a link of
# one's own to a directory there, into which ld would write under a name of
# its choosing: refused before anything is written (error 6, the path and
# the reason), and nothing is written into it.
mkdir -p "$WORK/elsewhere"
while IFS='|' read -r what path how reason; do
  rm -rf app/out/*
  $how "app/$path" || fail "$what: cannot prepare $path"
  link -outdir out -listmap Prog.map Prog
  check_eq "$what: exit code" 5 "$rc"
  check_contains "$what: error line" "$out" \
    "ERROR: Can't Open Output File '$path'!"$'\n'"Quarvel done ErrStatus: 0040"
  check_contains "$what: reason" "$err" "$path: $reason"
  check_lacks "$what: as ran" "$out" "as  -o"
  check "$what: a startup source was written" test ! -e app/out/Prog_start.asm
  check_eq "$what: written into" "" "$(find "app/$path/" "$WORK/elsewhere" -mindepth 1)"
done <<EOF
a directory at the program|out/Prog|mkdir|Is a directory
a directory at the map file|out/Prog.map|mkdir|Is a directory
a link to a directory at the map file|out/Prog.map|ln -s $WORK/elsewhere|a symbolic link to a directory
EOF
rm -rf app/out/*

# --- Links of different programs at the same time, in one directory and
# one output directory, each with its own imports: every program runs with
# its own bodies.
mkdir -p many/out
make_module many Shared 0000000000E0 --import $RTS --init --term
programs=(Alpha Beta Gamma Delta)
for i in "${!programs[@]}"; do
  p=${programs[$i]}
  make_module many "Own$p" "00000000E1$i$i" --import $RTS --init
  make_module many "$p" "00000000E2$i$i" --import "Own$p:00000000E1$i$i" \
    --import Shared:0000000000E0 --import $RTS --init --term
done
for round in 1 2 3; do
  rm -f many/out/*
  for p in "${programs[@]}"; do
    (cd many && timeout 60 "$QUARVEL" -outdir out -listmap "$p.map" "$p" \
      >"$WORK/$p.out" 2>&1 </dev/null; echo $? >"$WORK/$p.rc") &
  done
  wait
  for p in "${programs[@]}"; do
    what="round $round, $p"
    check_eq "$what: exit code ($(cat "$WORK/$p.out"))" 0 "$(cat "$WORK/$p.rc")"
    check_contains "$what: its own linker line" "$(cat "$WORK/$p.out")" \
      "ld -o out/$p $TDIR/$p.lnk -q -nostdlib -x -Map out/$p.map"
    check "$what: its link script names another program" grep -q "Own$p.o" "$TDIR/$p.lnk"
    ran=$(run_ppc "many/out/$p")
    check_eq "$what: program exit status" 0 "$?"
    check_eq "$what: program output" "init Own$p
init Shared
init $p
term $p
term Shared" "$ran"
  done
done

# --- Special files named as outputs are written in place, never replaced:
# a device (a copy of /dev/null where this may make one), /dev/stdout on a
# pipe. A regular file is still replaced in one step.
null=/dev/null
if mknod "$WORK/null" c 1 3 2>/dev/null; then null=$WORK/null; fi
depfile_out=$(cd many && QUARVEL_DEPFILE=$null timeout 60 "$QUARVEL" -outdir out Alpha \
  2>&1 </dev/null)
check_eq "depfile into $null: exit code ($depfile_out)" 0 "$?"
check "QUARVEL_DEPFILE replaced the device $null" test -c "$null"
(cd many && timeout 60 "$QUARVEL_QUERY" order -o "$null" Alpha)
check_eq "query -o $null: exit code" 0 "$?"
check "quarvel-query -o replaced the device $null" test -c "$null"
piped=$(cd many && timeout 60 "$QUARVEL_QUERY" order -o /dev/stdout Alpha | cat)
check_eq "query -o /dev/stdout: exit code" 0 "$?"
check_eq "query -o /dev/stdout through a pipe" "$(cd many && "$QUARVEL_QUERY" order Alpha)" "$piped"
e2e_done
