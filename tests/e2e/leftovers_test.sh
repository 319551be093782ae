#!/usr/bin/env bash
# What a run killed outright (SIGKILL) leaves of its temporary files is
# removed by a later run of the same user that writes into the same
# directory: a regular file of the user's own, named as quarvel and
# quarvel-query name their temporaries, made on this host by a process that
# is gone, and a tool directory so named with the files and links in it
# (the victim behind such a link stays). A temporary of a process that
# still runs or of another host, another user's file, a link, a directory
# and a name that only looks like one stay.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
mkdir app out qout
make_module app App 0000000000A3 --import $RTS

# --- quarvel-query graph --svg killed while dot runs: its three files stay
# in T:, each named with the query's process id and this host's tag.
dots=$WORK/dots
mkdir -p "$dots"
printf '#!/bin/sh\necho "$2" > "%s"\nexec sleep 30\n' "$dots/source" >"$dots/dot"
chmod +x "$dots/dot"
(cd app && PATH=$dots:$PATH exec "$QUARVEL_QUERY" graph --svg App -o "$WORK/qout/app.svg" \
  2>/dev/null </dev/null) &
pid=$!
until_true 5 test -s "$dots/source" || fail "dot did not start"
kill -KILL "$pid"
wait "$pid"
source_name=$(basename "$(cat "$dots/source")")
tag=$(sed -n "s/^graph-dot\.quarvel-$pid-\([0-9a-f]\{8\}\)-[A-Za-z0-9]\{6\}\$/\1/p" <<<"$source_name")
[[ -n $tag ]] || fail "the DOT file $source_name is not named with the process id $pid and a tag"
killed=$(cd "$TDIR" && ls -A)
check_eq "the killed query's files in T:" "graph-dot graph-err graph-svg" \
  "$(sed "s/\.quarvel-$pid-$tag-[A-Za-z0-9]\{6\}\$//" <<<"$killed" | sort | xargs)"

# --- Planted beside the outputs of a link (its output directory, T:) and
# of quarvel-query -o: what a later run removes and what it leaves. Case,
# the name's process id (dead: a process that has ended; live: one that
# runs), its tag, what is made there, gone or kept.
dead=$(sh -c 'echo $$')
sleep 60 &
live=$!
kill -0 "$dead" 2>/dev/null && fail "process $dead still runs"
other_tag=$([[ $tag == 00000000 ]] && echo 00000001 || echo 00000000)
cases="own, of a process that is gone|dead|$tag|file|gone
own, of a process that runs|live|$tag|file|kept
of another host|dead|$other_tag|file|kept
a symbolic link|dead|$tag|link|kept
a directory|dead|$tag|dir|kept
a tool directory, of a process that is gone|dead|$tag|tooldir|gone
a tool directory, of a process that runs|live|$tag|tooldir|kept
a name with five letters at its end|dead|$tag|short|kept"
if [[ $(id -u) -eq 0 ]]; then
  cases+=$'\n'"another user's|dead|$tag|other-user|kept"
else
  echo "SKIP: another user's temporary: not running as root, cannot give a file away"
fi
echo victim >"$WORK/victim"

# plant DIR: the cases' entries in DIR, one a case, named after its line.
plant() {
  local i=0 name kind writer entry
  while IFS='|' read -r name writer entry_tag kind _; do
    i=$((i + 1))
    entry="$1/App.$i.quarvel-${!writer}-$entry_tag-Xy12Zq"
    [[ $kind == tooldir ]] && entry=${entry/.quarvel-/.tools.quarvel-}
    case $kind in
      file) echo left >"$entry" ;;
      link) ln -s "$WORK/victim" "$entry" ;;
      dir) mkdir "$entry" ;;
      tooldir) mkdir -m 0700 "$entry" && echo part >"$entry/App" && ln -s "$WORK/victim" "$entry/App.map" ;;
      short) echo left >"${entry%q}" ;;
      other-user) echo theirs >"$entry" && chown "$SECOND_UID" "$entry" ;;
    esac
  done <<<"$cases"
}

# expect_left WHERE DIR: each case's entry in DIR is gone or kept.
expect_left() {
  local i=0 name kind writer entry fate
  while IFS='|' read -r name writer entry_tag kind fate; do
    i=$((i + 1))
    entry="$2/App.$i.quarvel-${!writer}-$entry_tag-Xy12Zq"
    [[ $kind == short ]] && entry=${entry%q}
    [[ $kind == tooldir ]] && entry=${entry/.quarvel-/.tools.quarvel-}
    if [[ $fate == gone ]]; then
      check "$1: $name is removed" test ! -e "$entry" -a ! -L "$entry"
    else
      check "$1: $name is left" test -e "$entry" -o -L "$entry"
    fi
  done <<<"$cases"
}

plant "$WORK/out"
plant "$TDIR"
plant "$WORK/qout"
quarvel_in app -outdir "$WORK/out" App
check_eq "the link: exit code" 0 "$rc"
expect_left "output directory" "$WORK/out"
expect_left "T:" "$TDIR"
for file in $killed; do
  check "T:: the killed query's $file is removed" test ! -e "$TDIR/$file"
done
check_eq "the file behind a planted link is untouched" victim "$(cat "$WORK/victim")"
query_in app json App -o "$WORK/qout/app.json"
check_eq "the query: exit status" 0 "$rc"
expect_left "quarvel-query -o" "$WORK/qout"

# --- As a second user, whom the kernel refuses a signal to another user's
# process (kill answers EPERM): a temporary of the second user's own named
# with the process id of a live process of root is still being written and
# stays; one of a process that is gone is removed, as for any user.
if second_user "a live writer of another user"; then
  mine=$WORK/second-out
  mkdir -p "$mine/tmp" && chown -R "$SECOND_UID" "$mine" && chmod -R a+rX "$WORK/app"
  as_second kill -0 "$live" 2>/dev/null && fail "the second user may signal root's process $live"
  for writer in live dead; do
    as_second sh -c 'echo left >"$1"' - "$mine/App.$writer.quarvel-${!writer}-$tag-Xy12Zq"
  done
  out=$(cd "$WORK/app" && TMPDIR=$mine/tmp as_second timeout 60 "${SECOND_QUARVEL[@]}" \
    -outdir "$mine/" App 2>"$WORK/err" </dev/null)
  check_eq "the second user's link: exit code ($out $(cat "$WORK/err"))" 0 "$?"
  check "the second user's temporary of a gone process is removed" \
    test ! -e "$mine/App.dead.quarvel-$dead-$tag-Xy12Zq"
  check "the second user's temporary of root's live process is left" \
    test -e "$mine/App.live.quarvel-$live-$tag-Xy12Zq"
fi
kill "$live"
e2e_done
