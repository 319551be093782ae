#!/usr/bin/env bash
# Links side by side and among users: programs of one name in several
# directories linked at once each get their own program; a second link of a
# program waits for the first and says so, while other programs never wait;
# "T:" is trusted only on a path that no one else can change; the startup
# files never overwrite a module's object, never write into another's file
# and never leave a cut one behind.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# --- Four programs named Main, each in its own directory with its own
# modules, linked at once for several rounds: each runs its own bodies.
dirs=(d0 d1 d2 d3)
expected=()
for i in "${!dirs[@]}"; do
  d=$WORK/${dirs[$i]}
  imports=()
  order=""
  for j in $(seq 0 "$i"); do
    make_module "$d" "Part$i$j" "00000000A$i$j$j" --import $RTS --init
    imports+=(--import "Part$i$j:00000000A$i$j$j")
    order+="init Part$i$j"$'\n'
  done
  make_module "$d" Main "00000000B00$i" "${imports[@]}" --import $RTS --init
  expected[$i]="${order}init Main"
done
for round in 1 2 3 4; do
  for i in "${!dirs[@]}"; do
    d=$WORK/${dirs[$i]}
    rm -f "$d/Main" "$d/Main_start.asm" "$d/Main_start.o"
    (cd "$d" && timeout 120 "$QUARVEL" "$d/Main" -outdir "$d/" >"$d.out" 2>&1 </dev/null
    echo $? >"$d.rc") &
  done
  wait
  for i in "${!dirs[@]}"; do
    d=$WORK/${dirs[$i]}
    what="round $round, ${dirs[$i]}"
    check_eq "$what: exit code ($(cat "$d.out"))" 0 "$(cat "$d.rc")"
    check_contains "$what: the link script named as ever" "$(cat "$d.out")" \
      "ld -o $d/Main $TDIR/Main.lnk -q -nostdlib -x"
    check_eq "$what: its own program" "${expected[$i]}" "$(run_ppc "$d/Main")"
  done
done
check_eq "files left in T:" "" "$(ls "$TDIR" | grep -v -E '^Main\.lnk(\.lock)?$')"

# --- A second link of Main waits for the first, and says so; a link of
# another program goes on meanwhile. The first link's ld waits for a file
# that the test makes once the second link has said that it waits.
tools=$WORK/tools
tool_wrappers "$tools" "" \
  "case \"\$PWD\" in */d0) touch \"$WORK/ld-started\"; while [ ! -e \"$WORK/go\" ]; do sleep 0.05; done ;; esac"
make_module "$WORK/other" Other 00000000C001 --import $RTS --init
export QUARVEL_TOOLPREFIX=$tools/
(cd "$WORK/d0" && timeout 120 "$QUARVEL" "$WORK/d0/Main" -outdir "$WORK/d0/" \
  >"$WORK/first.out" 2>&1 </dev/null; echo $? >"$WORK/first.rc") &
until_true 60 test -e "$WORK/ld-started" || fail "the first link's ld did not start"
(cd "$WORK/d1" && timeout 120 "$QUARVEL" "$WORK/d1/Main" -outdir "$WORK/d1/" \
  >"$WORK/second.out" 2>"$WORK/second.err" </dev/null; echo $? >"$WORK/second.rc") &
quarvel_in "$WORK/other" Other
check_eq "another program links while Main is held ($out)" 0 "$rc"
check "the second link did not say that it waits" wait_for "$WORK/second.err" "Waiting for $TDIR/Main.lnk"
check "the second link did not wait" test ! -e "$WORK/second.rc"
touch "$WORK/go"
wait
check_eq "first link ($(cat "$WORK/first.out"))" 0 "$(cat "$WORK/first.rc")"
check_eq "second link ($(cat "$WORK/second.out"))" 0 "$(cat "$WORK/second.rc")"
check_eq "first program" "${expected[0]}" "$(run_ppc "$WORK/d0/Main")"
check_eq "second program" "${expected[1]}" "$(run_ppc "$WORK/d1/Main")"
export QUARVEL_TOOLPREFIX=powerpc-linux-gnu-

# --- "T:" below a directory that others may change is refused, naming that
# directory; with the sticky bit it is trusted.
for mode in 0777 1777; do
  base=$WORK/shared-$mode
  mkdir -p "$base"
  chmod "$mode" "$base"
  out=$(cd "$WORK/d0" && TMPDIR=$base timeout 60 "$QUARVEL" Main 2>"$WORK/err" </dev/null)
  rc=$?
  if [[ $mode == 0777 ]]; then
    check_eq "T: under $mode: exit code" 5 "$rc"
    check_contains "T: under $mode: error line" "$out" \
      $'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
    check_contains "T: under $mode: reason" "$(cat "$WORK/err")" \
      "Temporary directory refused: $base/quarvel-$(id -u): the directory $base above it is writable by group or others without the sticky bit"
    check_contains "T: under $mode: advice" "$(cat "$WORK/err")" \
      $'\nSet TMPDIR to a directory of your own.'
    check_lacks "T: under $mode: the assembler ran" "$out" "as "
  else
    check_eq "T: under $mode: exit code ($out)" 0 "$rc"
  fi
done

# --- As another user: a "T:" that someone else made, and a startup source
# that someone else owns in an output directory both may write.
if second_user "another user's T: and startup source"; then
  user=$SECOND_UID
  base=$WORK/sticky
  mkdir -m 1777 "$base"
  mkdir -m 0700 "$base/quarvel-$user" # made by root, not by the user
  out=$(cd "$WORK/d0" && TMPDIR=$base as_second timeout 60 "${SECOND_QUARVEL[@]}" Main -outdir "$base/" \
    2>"$WORK/err" </dev/null)
  check_eq "another's T:: exit code" 5 "$?"
  check_contains "another's T:: reason" "$(cat "$WORK/err")" \
    "$base/quarvel-$user: owned by another user"$'\nSet TMPDIR to a directory of your own.'

  shared=$WORK/shared-out
  mkdir -m 0777 "$shared"
  chmod -R a+rX "$WORK/d0"
  echo "# planted" >"$shared/Main_start.asm"
  chmod 0666 "$shared/Main_start.asm"
  # An empty startup object, which the assembler would write into as it
  # stands, and a link at the map file's name, which ld would follow.
  : >"$shared/Main_start.o"
  chmod 0666 "$shared/Main_start.o"
  echo "keep me" >"$WORK/map-victim"
  chmod 0666 "$WORK/map-victim"
  ln -s "$WORK/map-victim" "$shared/Main.map"
  mkdir -m 0700 "$WORK/usertmp" && chown $user "$WORK/usertmp"
  out=$(cd "$WORK/d0" && TMPDIR=$WORK/usertmp as_second timeout 60 "${SECOND_QUARVEL[@]}" Main \
    -outdir "$shared/" -listmap Main.map 2>"$WORK/err" </dev/null)
  check_eq "another's startup source: exit code ($out $(cat "$WORK/err"))" 0 "$?"
  check_eq "the startup source is the user's own" "$user" "$(stat -c %u "$shared/Main_start.asm")"
  check_lacks "the planted startup source was written into" "$(cat "$shared/Main_start.asm")" planted
  check_eq "the startup object is the user's own" "$user" "$(stat -c %u "$shared/Main_start.o")"
  check_eq "the map file is the user's own" "$user" "$(stat -c %u "$shared/Main.map")"
  check "the map file is no link" test ! -L "$shared/Main.map"
  check_eq "the file the planted link named" "keep me" "$(cat "$WORK/map-victim")"
  check_eq "that program" "${expected[0]}" "$(run_ppc "$shared/Main")"
fi

# --- As another user, while a link waits for its turn (its paths made and
# the outputs' names checked, the startup source not yet opened): links at
# the startup source's, the startup object's and the program's names in an
# output directory both may write, to a file of the linking user's. Each
# is replaced, never written through.
if second_user "another user's links planted while a link waits for its turn"; then
  planted=$WORK/planted-out
  mkdir -m 0777 "$planted"
  echo "keep me" >"$WORK/victim"
  mkfifo "$WORK/turn"
  flock "$TDIR/Main.lnk.lock" sh -c ": >'$WORK/turn-held'; read go <'$WORK/turn'" &
  holder=$!
  until_true 60 test -e "$WORK/turn-held" || fail "the test did not get the turn"
  (cd "$WORK/d0" && timeout 120 "$QUARVEL" "$WORK/d0/Main" -outdir "$planted/" \
    >"$WORK/planted.out" 2>"$WORK/planted.err" </dev/null; echo $? >"$WORK/planted.rc") &
  check "the link did not say that it waits" wait_for "$WORK/planted.err" "Waiting for $TDIR/Main.lnk"
  for name in Main_start.asm Main_start.o Main; do
    as_second ln -s "$WORK/victim" "$planted/$name" || fail "cannot plant $name"
  done
  echo go >"$WORK/turn"
  wait
  check_eq "links planted during the wait: exit code ($(cat "$WORK/planted.err"))" 0 "$(cat "$WORK/planted.rc")"
  check_eq "the file the planted links named" "keep me" "$(cat "$WORK/victim")"
  for name in Main_start.asm Main_start.o Main; do
    check_eq "$name: a file of the linking user's" "$(id -u) regular file" "$(stat -c '%u %F' "$planted/$name")"
  done
  check_eq "that program" "${expected[0]}" "$(run_ppc "$planted/Main")"
fi

# --- A module named Main_start whose object is the startup object's file:
# refused before anything is written; its object stays as it was.
make_module "$WORK/clash" Main_start 00000000D001 --import $RTS --init
make_module "$WORK/clash" Main 00000000D002 --import Main_start:00000000D001 --import $RTS --init
cp "$WORK/clash/Main_start.o" "$WORK/clash.keep"
quarvel_in "$WORK/clash" Main
check_eq "module in the startup object's place: exit code" 5 "$rc"
check_contains "module in the startup object's place: error 6" "$out" \
  "ERROR: Can't Open Output File 'Main_start.o'!"
check_contains "module in the startup object's place: the note" "$err" \
  "Main_start.o: the object file of module Main_start, which the startup object of Main would overwrite"
check_lacks "the assembler ran" "$out" "as "
check "a startup source was written" test ! -e "$WORK/clash/Main_start.asm"
check "the module's object was overwritten" cmp -s "$WORK/clash/Main_start.o" "$WORK/clash.keep"
mkdir -p "$WORK/clash/out"
quarvel_in "$WORK/clash" Main -outdir out/
check_eq "the same program into another directory ($out)" 0 "$rc"
check_eq "that program" $'init Main_start\ninit Main' "$(run_ppc "$WORK/clash/out/Main")"

# --- A stop in the middle of the link script (a library name that the
# script cannot hold) leaves the earlier script as it was; a link of a
# module with a termination body alone then replaces it whole.
make_module "$WORK/odd" Odd 00000000E001 --import $RTS --term
make_module "$WORK/odd" Main 00000000E002 --import $RTS --init
quarvel_in "$WORK/odd" Main
check_eq "the earlier link ($out)" 0 "$rc"
cp "$TDIR/Main.lnk" "$WORK/odd.keep"
make_module "$WORK/odd" Main 00000000E002 --import Odd:00000000E001 --import $RTS --init
quarvel_in "$WORK/odd" Main -libname 'lib"m.a'
check_contains "a double quote in the link script: the stop" "$err" \
  "Can't name a file with a double quote in the link script"
check "the earlier link script was changed" cmp -s "$TDIR/Main.lnk" "$WORK/odd.keep"
check_eq "a file was left beside it" "" "$(find "$TDIR" -name 'Main.lnk.*' ! -name Main.lnk.lock)"
quarvel_in "$WORK/odd" Main
check_eq "a termination body alone: the link ($err)" 0 "$rc"
check_contains "a termination body alone: the new link script" "$(cat "$TDIR/Main.lnk")" " Odd.o "
check_eq "a termination body alone: its program" $'init Main\nterm Odd' "$(run_ppc "$WORK/odd/Main")"
e2e_done
