#!/usr/bin/env bash
# Files that quarvel and quarvel-query write themselves, in a directory that
# anyone may write, where a second user has planted something at their
# names: a symbolic link to a file of root's, a symbolic link to a device,
# the second user's FIFO, a hard link to a file of root's that others may
# write. Each name is replaced by a new file of the run's own, the file
# that a link or a second name led to stays as it was, and nothing waits
# for a FIFO. The depfile is also planted while ld runs, between the rule
# that stands in for it and the real one, and a FIFO of the run's own is
# swapped for a link while the run waits for its reader.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
second_user "names planted by another user" || e2e_done

shared=$WORK/shared
mkdir -p "$shared/out" && chmod 0777 "$shared" "$shared/out"
make_module "$shared" Main 0000000000F1 --import $RTS --init
chmod -R a+rX "$shared"
if mknod "$WORK/null" c 1 3 2>/dev/null; then
  chown "$SECOND_UID" "$WORK/null"
  kinds="link-to-file link-to-device fifo hard-link"
else
  echo "SKIP: a link to a device: mknod is not permitted here"
  kinds="link-to-file fifo hard-link"
fi

# plant KIND NAME: as the second user, KIND at NAME; the victim of a link
# or a hard link is $WORK/victim-KIND-BASENAME, a file of root's holding
# "keep" (one that others may write, for a hard link).
plant() {
  local kind=$1 name=$2 victim
  victim=$WORK/victim-$kind-$(basename "$2")
  echo keep >"$victim"
  chmod 0644 "$victim"
  rm -f "$name"
  case $kind in
    link-to-file) as_second ln -s "$victim" "$name" ;;
    link-to-device) as_second ln -s "$WORK/null" "$name" ;;
    fifo) as_second mkfifo -m 0666 "$name" ;;
    hard-link) chmod 0666 "$victim" && as_second ln "$victim" "$name" ;;
  esac || fail "$kind: cannot plant $name"
}

# replaced KIND NAME WHAT: NAME is now a regular file of root's with one
# name, and what KIND's plant led to is as it was.
replaced() {
  local kind=$1 name=$2 what="$3 ($1)" victim
  victim=$WORK/victim-$kind-$(basename "$2")
  check "$what: $name is a regular file" test -f "$name" -a ! -L "$name"
  check_eq "$what: owner and links of $name" "0 1" "$(stat -c '%u %h' "$name")"
  check_eq "$what: the file it led to" keep "$(cat "$victim")"
  [[ $kind == link-to-device ]] && check "$what: the device" test -c "$WORK/null"
}

for kind in $kinds; do
  # --- A link: the startup source and the depfile.
  rm -f "$shared/out/"*
  plant "$kind" "$shared/out/Main_start.asm"
  plant "$kind" "$shared/Main.d"
  QUARVEL_DEPFILE=$shared/Main.d quarvel_in "$shared" -outdir out Main
  check_eq "link ($kind): exit code ($err)" 0 "$rc"
  check "link ($kind): the program runs" test "$(run_ppc "$shared/out/Main")" = "init Main"
  replaced "$kind" "$shared/out/Main_start.asm" "the startup source"
  check "startup source ($kind): its text" grep -q '^Main\$_start:' "$shared/out/Main_start.asm"
  replaced "$kind" "$shared/Main.d" "the depfile"
  check_eq "depfile ($kind): its rule" "Main.o:" "$(tail -n 1 "$shared/Main.d")"

  # --- A query: the report page and a JSON document.
  plant "$kind" "$shared/report.html"
  plant "$kind" "$shared/main.json"
  query_in "$shared" report Main -o "$shared/report.html"
  check_eq "report ($kind): exit code ($err)" 0 "$rc"
  replaced "$kind" "$shared/report.html" "the report page"
  check "report ($kind): the page" grep -q '</html>' "$shared/report.html"
  query_in "$shared" json Main -o "$shared/main.json"
  check_eq "json ($kind): exit code ($err)" 0 "$rc"
  replaced "$kind" "$shared/main.json" "the JSON document"
  check_eq "json ($kind): the document" Main "$(jq -r .program "$shared/main.json")"
done

# --- Planted while ld runs: the second user swaps the rule that stands in
# for the depfile for a link to a file of root's; the real rule replaces
# the link.
tools=$WORK/tools
mkdir -p "$tools"
ln -sf "$(command -v "$PPC_AS")" "$tools/as"
printf '#!/bin/sh\nsetpriv --reuid=%s --regid=%s --clear-groups ln -sfn %s %s || exit 99\nexec %s "$@"\n' \
  "$SECOND_UID" "$SECOND_UID" "$WORK/victim-during-ld" "$shared/Main.d" \
  "$(command -v "$PPC_LD")" >"$tools/ld"
chmod +x "$tools/ld"
echo keep >"$WORK/victim-during-ld"
rm -f "$shared/Main.d" "$shared/out/"*
QUARVEL_TOOLPREFIX=$tools/ QUARVEL_DEPFILE=$shared/Main.d quarvel_in "$shared" -outdir out Main
check_eq "planted while ld runs: exit code ($err)" 0 "$rc"
check_eq "planted while ld runs: the file it led to" keep "$(cat "$WORK/victim-during-ld")"
check "planted while ld runs: the depfile is a file" test -f "$shared/Main.d" -a ! -L "$shared/Main.d"
check_eq "planted while ld runs: the rule" "Main.o:" "$(tail -n 1 "$shared/Main.d")"

# --- Planted while a run waits for the reader of its own FIFO: once the
# run says that it waits, the second user swaps the FIFO for a link to a
# file of root's; the run writes a new file of its own in the link's place,
# and the file it led to stays as it was.
for case in "json|$QUARVEL_QUERY json Main -o $shared/own.fifo" \
  "depfile|env QUARVEL_DEPFILE=$shared/own.fifo $QUARVEL -outdir out Main"; do
  IFS='|' read -r name words <<<"$case"
  victim=$WORK/victim-waiting-$name
  echo keep >"$victim"
  rm -f "$shared/own.fifo" "$WORK/waiting.err"
  mkfifo -m 0600 "$shared/own.fifo"
  # shellcheck disable=SC2086 # the words are split
  (cd "$shared" && exec $words >/dev/null 2>"$WORK/waiting.err" </dev/null) &
  pid=$!
  check "waiting $name: says that it waits" \
    wait_for "$WORK/waiting.err" "aiting for a reader of $shared/own.fifo"
  # One rename puts the link in the FIFO's place, so that the name is never
  # missing for the run to fill in between.
  as_second bash -c 'ln -s "$2" "$1.planted" && mv -fT "$1.planted" "$1"' - "$shared/own.fifo" "$victim" ||
    fail "waiting $name: cannot plant the link"
  wait "$pid"
  rc=$?
  check_eq "waiting $name: exit code ($(cat "$WORK/waiting.err"))" 0 "$rc"
  check_eq "waiting $name: the file it led to" keep "$(cat "$victim")"
  check "waiting $name: a regular file in the link's place" \
    test -f "$shared/own.fifo" -a ! -L "$shared/own.fifo"
  if [[ $name == json ]]; then
    check_eq "waiting json: the document" Main "$(jq -r .program "$shared/own.fifo")"
  else
    check_eq "waiting depfile: the rule" "Main.o:" "$(tail -n 1 "$shared/own.fifo")"
  fi
done

# --- The names of the run's descriptors are written to the descriptor the
# run was handed, a pipe or the file the shell opened, and never replaced.
program=$(cd "$shared" && "$QUARVEL_QUERY" json Main -o /dev/stdout | jq -r .program)
check_eq "json -o /dev/stdout into a pipe" Main "$program"
(cd "$shared" && "$QUARVEL_QUERY" json Main -o /dev/fd/3 3>"$WORK/fd3.json")
check_eq "json -o /dev/fd/3: exit code" 0 "$?"
check_eq "json -o /dev/fd/3: the document" Main "$(jq -r .program "$WORK/fd3.json")"
check "/dev/stdout is still the system's link" test -L /dev/stdout
e2e_done
