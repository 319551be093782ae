#!/usr/bin/env bash
# "T:" through a TMPDIR that is a symbolic link: it is resolved once, at the
# link's start, so a link repointed while as or ld runs changes nothing (the
# script is written where the check looked, and ld reads that one, while the
# echoed line still names it through TMPDIR), and -outdir T: names that
# same directory; a link on the way that someone else can replace or
# repoint at any time is refused.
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

# -outdir T: is the directory that the check accepted, by its real path,
# not TMPDIR's text: an assembler that repoints TMPDIR's link (one's own,
# in a directory only root and the user may write) before it runs
# changes nothing, and every output is made where the link pointed at
# the start.
ln -sfn mine link
rm -rf mine/* other/quarvel-$uid/*
echo as >repoint
TMPDIR=$WORK/link QUARVEL_TOOLPREFIX=$tools/ quarvel_in app -outdir T: App
check_eq "-outdir T:: exit code ($out $err)" 0 "$rc"
check_eq "-outdir T:: the link was repointed" other "$(readlink link)"
check_contains "-outdir T:: the assembler line names the real path" "$out" \
  "as  -o $WORK/mine/quarvel-$uid/App_start.o $WORK/mine/quarvel-$uid/App_start.asm"
check_eq "-outdir T:: the program" "init App" "$(run_ppc "mine/quarvel-$uid/App")"
check_eq "-outdir T:: nothing where the link points now" "" "$(ls -A "other/quarvel-$uid")"
echo none >repoint

# A link on the way to T: that someone else can replace or repoint is
# refused, whoever owns it: another user's in a directory others may write,
# and any link in a directory that others may write without the sticky bit
# (root's own there is replaced as easily as anyone's); one's own in a
# sticky directory, and another's where only root may write, are not. Case:
# the directory's mode, the link's owner (second or self), the reason it is
# refused, if it is.
if [[ $uid -ne 0 ]]; then
  echo "SKIP: another user's link on the way to T:: needs root, to give a link to another user"
else
  while IFS='|' read -r what mode owner reason; do
    base=$WORK/links-$mode-$owner
    mkdir -p "$base"
    chmod "$mode" "$base"
    ln -s "$WORK/mine" "$base/tmp"
    [[ $owner == second ]] && chown -h "$SECOND_UID" "$base/tmp"
    TMPDIR=$base/tmp quarvel_in app -outdir out App
    if [[ -n $reason ]]; then
      check_eq "$what: exit code" 5 "$rc"
      check_contains "$what: error line" "$out" \
        $'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
      check_contains "$what: reason" "$err" \
        "Temporary directory refused: $base/tmp/quarvel-$uid: the symbolic link $base/tmp on the way to it $reason"
      check_contains "$what: advice" "$err" $'\nSet TMPDIR to a directory of your own.'
      check_lacks "$what: as ran" "$out" "as  -o"
    else
      check_eq "$what: exit code ($out $err)" 0 "$rc"
    fi
  done <<'EOF'
another user's link in a sticky directory that anyone may write|1777|second|is another user's, in a directory that others may write
another user's link in a directory that anyone may write|0777|second|is another user's, in a directory that others may write
one's own link in a directory that anyone may write|0777|self|is in a directory that others may write without the sticky bit
one's own link in a sticky directory that anyone may write|1777|self|
another user's link in a directory that only root may write|0755|second|
EOF

  # Root's link in a directory that anyone may write is refused before
  # anything is written through it, for -outdir T: too.
  rm -rf mine/*
  TMPDIR=$WORK/links-0777-self/tmp quarvel_in app -outdir T: App
  check_eq "-outdir T: through a link others can replace: exit code" 5 "$rc"
  check_lacks "-outdir T: through a link others can replace: as ran" "$out" "as  -o"
  check_eq "-outdir T: through a link others can replace: nothing written" "" \
    "$(ls -A "$WORK/mine/quarvel-$uid")"
fi
e2e_done
