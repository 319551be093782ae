#!/usr/bin/env bash
# "T:" through a TMPDIR that is a symbolic link: it is resolved once, at the
# link's start, so a link repointed while as or ld runs changes nothing (the
# script is written where the check looked, and ld reads that one, while the
# echoed line still names it through TMPDIR); a link on the way that
# another user can repoint at any time is refused.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
uid=$(id -u)
make_module app App 0000000000A7 --import $RTS --init
mkdir -p app/out

# Two directories of one's own that TMPDIR's link can name: "mine", where it
# points at the start, and "other", whose T: holds a script of another
# program, as someone who repoints the link would plant it.
mkdir -p mine other/quarvel-$uid
chmod 0700 other/quarvel-$uid
planted="INPUT($WORK/nowhere/Rogue.o)"
ln -s mine link

# The tools: the real ones, each of which first repoints the link at
# "other" when the file repoint names it.
tools=$WORK/tools
mkdir -p "$tools"
for tool in as ld; do
  real=$PPC_AS
  [[ $tool == ld ]] && real=$PPC_LD
  printf '#!/bin/sh\n[ "$(cat %s/repoint)" = %s ] && ln -sfn other %s/link\nexec %s "$@"\n' \
    "$WORK" "$tool" "$WORK" "$(command -v "$real")" >"$tools/$tool"
  chmod +x "$tools/$tool"
done

for tool in as ld; do
  what="the link repointed while $tool runs"
  ln -sfn mine link
  rm -rf mine/* app/out/*
  echo "$planted" >"other/quarvel-$uid/App.lnk"
  echo "$tool" >repoint
  TMPDIR=$WORK/link QUARVEL_TOOLPREFIX=$tools/ quarvel_in app -outdir out App
  check_eq "$what: exit code ($out $err)" 0 "$rc"
  check_eq "$what: the link was not repointed" other "$(readlink link)"
  check_contains "$what: the echoed line names the script through TMPDIR" "$out" \
    "ld -o out/App $WORK/link/quarvel-$uid/App.lnk -q"
  check "$what: no script where the check looked" grep -q "App_start.o" "mine/quarvel-$uid/App.lnk"
  check_eq "$what: the planted script" "$planted" "$(cat "other/quarvel-$uid/App.lnk")"
  check_eq "$what: the program" "init App" "$(run_ppc app/out/App)"
done
echo none >repoint

# A link on the way to T: that another user owns, in a directory others may
# write, is refused; one's own there, and another's where only root may
# write, are not. Case: the directory's mode, the link's owner (second or
# self), whether it is refused.
if [[ $uid -ne 0 ]]; then
  echo "SKIP: another user's link on the way to T:: needs root, to give a link to another user"
else
  while IFS='|' read -r what mode owner refused; do
    base=$WORK/links-$mode-$owner
    mkdir -p "$base"
    chmod "$mode" "$base"
    ln -s "$WORK/mine" "$base/tmp"
    [[ $owner == second ]] && chown -h "$SECOND_UID" "$base/tmp"
    TMPDIR=$base/tmp quarvel_in app -outdir out App
    if [[ $refused == yes ]]; then
      check_eq "$what: exit code" 5 "$rc"
      check_contains "$what: error line" "$out" \
        $'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
      check_contains "$what: reason" "$err" \
        "Temporary directory refused: $base/tmp/quarvel-$uid: the symbolic link $base/tmp on the way to it is another user's, in a directory that others may write"
      check_contains "$what: advice" "$err" $'\nSet TMPDIR to a directory of your own.'
      check_lacks "$what: as ran" "$out" "as  -o"
    else
      check_eq "$what: exit code ($out $err)" 0 "$rc"
    fi
  done <<'EOF'
another user's link in a sticky directory that anyone may write|1777|second|yes
another user's link in a directory that anyone may write|0777|second|yes
one's own link in a sticky directory that anyone may write|1777|self|no
another user's link in a directory that only root may write|0755|second|no
EOF
fi
e2e_done
