#!/usr/bin/env bash
# What as and ld write reaches no file of another user's: the tools write in
# a directory of the link's own, and each output is renamed into place once
# its tool succeeded. A second user who may write into the output
# directory plants links, hard links and FIFOs at the output names, their
# own object at the startup object's, or swaps the link's directory, just
# before a tool runs (wrappers around the real as and ld act for them) or
# before the run: the link succeeds with a program of its own or fails,
# and a file of the user's that the second user may write stays as it was.
# The program reaches the disk before its rename, then the depfile, then
# the directory.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
make_module app Part 00000000F001 --import $RTS --init
make_module app Main 00000000F002 --import Part:00000000F001 --import $RTS --init
expected=$'init Part\ninit Main'

# --- The order in which a link that succeeded writes its outputs to the
# disk: the program before its rename, then the depfile, then the
# directory.
if command -v strace >/dev/null; then
  mkdir app/out
  # A sanitizer build's leak check cannot run under ptrace, and says so.
  (cd app && QUARVEL_DEPFILE=out/Main.d ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -y -o "$WORK/trace" \
      -e trace=fsync,rename,renameat,renameat2 "$QUARVEL" -outdir out/ Main >/dev/null 2>&1)
  check_eq "the traced link: its program" "$expected" "$(run_ppc app/out/Main)"
  # after LINE PATTERN: the first line after LINE that matches PATTERN.
  after() { grep -n -E "$2" "$WORK/trace" | cut -d: -f1 | awk -v from="$1" '$1 > from { print; exit }'; }
  steps=("fsync\([0-9]+<[^>]*/out/Main\.tools\.quarvel-[^>/]*/Main>\)"
    "renameat2?\([0-9]+<[^>]*Main\.tools[^>]*>, \"Main\", AT_FDCWD[^,]*, \"out/Main\""
    "rename\(\"out/Main\.d\.quarvel-[^\"]*\", \"out/Main\.d\"\)"
    "fsync\([0-9]+<[^>]*/out/Main\.d>\)"
    "fsync\([0-9]+<[^>]*/app/out>\)")
  last=0
  for step in "${steps[@]}"; do
    at=$(after "$last" "$step")
    check "in order after line $last: $step"$'\n'"$(cat "$WORK/trace")" test -n "$at" -a "${at:-0}" -gt "$last"
    last=${at:-$last}
  done
else
  echo "SKIP: the order of the writes to the disk: strace is not installed (scripts/deps.sh --for-tests)"
fi

second_user "plants of another user at the tools' outputs" || e2e_done
user=$SECOND_UID
chmod -R a+rX app
victim=$WORK/victim
echo victim >"$victim"
chmod 0666 "$victim"
# The other user's own startup object: the link's, with a mark of theirs.
mkdir -m 0777 "$WORK/theirs"
(cd app && "$QUARVEL" Main >/dev/null 2>&1) || fail "the first link"
{ cat app/Main_start.asm; printf '.section .evil,"a"\n.ascii "EVIL-MARK"\n'; } >"$WORK/theirs/evil.asm"
as_second "$PPC_AS" -o "$WORK/theirs/Main_start.o" "$WORK/theirs/evil.asm" || fail "their object"

# plant.sh KIND NAME...: as the second user, KIND at each NAME of the output
# directory OUT, each in the place of what stands there when that can be
# removed; what the sticky bit forbids is left undone.
cat >"$WORK/plant.sh" <<EOF
#!/bin/sh
kind=\$1; shift
for name in "\$@"; do
  t=\$OUT/\$name
  case \$kind in
    symlink) rm -f "\$t"; ln -s "$victim" "\$t" ;;
    hardlink) rm -f "\$t"; ln "$victim" "\$t" ;;
    fifo) rm -f "\$t"; mkfifo "\$t" ;;
    object) rm -f "\$t"; cp "$WORK/theirs/Main_start.o" "\$t" ;;
    swap) # once the clock has moved on from the object's change, so that it tells
      until [ "\$(stat -c %z "\$t")" != "\$(: >"\$OUT/.tick"; stat -c %z "\$OUT/.tick")" ]; do :; done
      mv "\$t" "\$t.aside" && cp "$WORK/theirs/Main_start.o" "\$t" ;;
    back) rm -f "\$t"; mv "\$t.aside" "\$t" ;;
    tooldir) for d in "\$OUT"/*.tools.quarvel-*; do
        mv "\$d" "\$d.aside" && mkdir -m 0777 "\$d" && ln -s "$victim" "\$d/\$name"
      done ;;
  esac
done 2>/dev/null
exit 0
EOF
chmod a+rx "$WORK/plant.sh"
# The tools: before the real one runs, the plant of the case when it is
# this tool's; ld puts a swapped startup object back after it read it.
tools=$WORK/tools
mkdir -p "$tools"
for tool in as ld; do
  real=$(command -v "powerpc-linux-gnu-$tool")
  cat >"$tools/$tool" <<EOF
#!/bin/sh
read -r when kind names <"$WORK/case"
[ "\$when" = $tool ] && setpriv --reuid=$user --regid=$user --clear-groups "$WORK/plant.sh" \$kind \$names
"$real" "\$@"
status=\$?
[ "\$kind" = swap ] && setpriv --reuid=$user --regid=$user --clear-groups "$WORK/plant.sh" back \$names
exit \$status
EOF
  chmod +x "$tools/$tool"
done

# The plants: when (before the run, or just before as or ld runs), what,
# at which names; then the exit code in an output directory of mode 0777
# and of mode 1777, and what a failure says.
plants="before|fifo|Main_start.o|5|5|a FIFO stands there
before|fifo|Main|5|5|a FIFO stands there
before|fifo|Main.map|5|5|a FIFO stands there
before|hardlink|Main_start.o Main Main.map|0|0|
before|symlink|Main_start.o Main Main.map|0|0|
as|symlink|Main_start.o|0|0|
as|hardlink|Main_start.o|0|0|
as|fifo|Main_start.o|0|0|
ld|symlink|Main Main.map|0|0|
ld|hardlink|Main Main.map|0|0|
ld|fifo|Main Main.map|0|0|
ld|object|Main_start.o|5|0|replaced, renamed or linked by someone else while ld ran
ld|swap|Main_start.o|5|0|replaced, renamed or linked by someone else while ld ran
ld|tooldir|Main|0|0|"
for mode in 0777 1777; do
  export OUT=$WORK/shared-$mode
  mkdir -p "$OUT"
  chmod "$mode" "$OUT"
  while IFS='|' read -r when kind names rc0777 rc1777 why; do
    rc_expected=$([[ $mode == 0777 ]] && echo "$rc0777" || echo "$rc1777")
    name="$mode, $kind at $names ($when)"
    rm -rf "$OUT"/* "$OUT"/.tick
    echo "$when $kind $names" >"$WORK/case"
    [[ $when == before ]] && as_second "$WORK/plant.sh" "$kind" $names
    out=$(cd app && QUARVEL_TOOLPREFIX=$tools/ timeout 60 "$QUARVEL" Main -outdir "$OUT/" \
      -listmap Main.map 2>&1 </dev/null)
    rc=$?
    check_eq "$name: exit code ($out)" "$rc_expected" "$rc"
    check_eq "$name: the victim file" "victim 1 666 0" "$(cat "$victim") $(stat -c '%h %a %u' "$victim")"
    [[ $rc_expected != 0 ]] && check_contains "$name: why" "$out" "$why"
    if [[ $rc == 0 ]]; then
      for file in Main_start.o Main Main.map; do
        check_eq "$name: $file" "regular file 0 1" "$(stat -c '%F %u %h' "$OUT/$file")"
      done
      check_eq "$name: the program" "$expected" "$(run_ppc "$OUT/Main")"
    else
      check "$name: a program was put in place" test ! -e "$OUT/Main" -a ! -L "$OUT/Main" -o -p "$OUT/Main"
    fi
    evil=0
    [[ -f $OUT/Main ]] && evil=$(grep -a -c EVIL-MARK "$OUT/Main")
    check_eq "$name: their object was linked" 0 "$evil"
    check_eq "$name: a tool directory is left" "" "$(cd "$OUT" && ls -d *.tools.quarvel-?????? 2>/dev/null | while read -r d; do [[ $(stat -c %u "$d") == 0 ]] && echo "$d"; done)"
  done <<<"$plants"
done
e2e_done
