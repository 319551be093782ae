#!/usr/bin/env bash
# A linker that fails in a make build: ld writes in a directory of the
# link's own, so what it began never takes the program's name, the program
# linked before stays, and make links again; so it is when quarvel is
# killed while ld writes, and the next run removes the directory that the
# killed one left. A tool that is not on PATH is not started.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
command -v make >/dev/null || fail "make is not installed"
make_module app App 0000000000A3 --import $RTS --init

# The tools: the real assembler, and an ld that does what the file ld.mode
# says: "real" runs the real ld, anything else is run as shell code with
# the output file as $1.
tools=$WORK/tools/
mkdir -p "$tools"
printf '#!/bin/sh\nexec %s "$@"\n' "$(command -v "$PPC_AS")" >"$tools/as"
printf '#!/bin/sh\nmode=$(cat "%s")\n[ "$mode" = real ] && exec %s "$@"\nexec sh -c "$mode" sh "$2"\n' \
  "$tools/ld.mode" "$(command -v "$PPC_LD")" >"$tools/ld"
chmod +x "$tools/as" "$tools/ld"
mkdir app/out
printf 'out/App: App.o\n\tQUARVEL_DEPFILE=out/App.d QUARVEL_TOOLPREFIX=%s %s -outdir out/ App\n-include out/App.d\n' \
  "$tools" "$QUARVEL" >app/Makefile

# build MODE: make with the linker in MODE; its output in out, exit code in rc.
build() {
  echo "$1" >"$tools/ld.mode"
  out=$(cd app && make 2>&1 </dev/null)
  rc=$?
}
up_to_date() { (cd app && make -q out/App); }

build real
expect_eq "the first link: $out" 0 "$rc"
up_to_date || fail "make: out of date after the link"

# Case, what the linker does; the old program stays either way.
while IFS='|' read -r name mode; do
  # The program older than its object, so make links it again.
  touch -d '1 hour ago' app/out/App
  cp -p app/out/App "$WORK/good"
  build "$mode"
  check "$name: make succeeded:"$'\n'"$out" test "$rc" -ne 0
  check_contains "$name: ld Fail" "$out" "ld Fail"
  check "$name: the old program was changed" cmp -s app/out/App "$WORK/good"
  check_eq "$name: what is left beside it" "App App.d App_start.asm App_start.o" \
    "$(ls app/out | xargs)"
  up_to_date
  check "$name: make takes the program for up to date" test $? -ne 0
  build real
  expect_eq "$name: make links again: $out" 0 "$rc"
  check_eq "$name: the program runs" "init App" "$(run_ppc app/out/App)"
done <<'EOF'
writes part and fails|printf part > "$1"; exit 1
writes part and is killed|printf part > "$1"; kill -KILL $$
fails before it writes|exit 1
EOF

# Quarvel killed outright while ld writes (SIGKILL, which takes ld with
# it): the part of the program that ld wrote stays in the link's own
# directory, the program linked before at its name, and the depfile makes
# make take it for out of date until a link succeeds; a later make links
# it again and removes the directory; so does ninja with the README's rule.
kill_mode='printf part > "$1"; kill -KILL $PPID; exec sleep 60'
touch -d '1 hour ago' app/out/App
cp -p app/out/App "$WORK/good"
build "$kill_mode"
check "killed: make succeeded:"$'\n'"$out" test "$rc" -ne 0
check "killed: the program linked before was changed" cmp -s app/out/App "$WORK/good"
left=$(cd app/out && ls -d App.tools.quarvel-*)
check_eq "killed: the part ld wrote, in the link's directory" part "$(cat "app/out/$left/App")"
up_to_date
check_eq "killed: make -q on the program before" 1 "$?"
build real
expect_eq "killed: make links again: $out" 0 "$rc"
check "killed: the next link removed $left" test ! -e "app/out/$left"
check_eq "killed: the program runs" "init App" "$(run_ppc app/out/App)"
up_to_date || fail "make: out of date after the link that followed the killed one"
if command -v ninja >/dev/null; then
  printf 'rule link\n  command = QUARVEL_DEPFILE=$out.d QUARVEL_TOOLPREFIX=%s %s -outdir out/ App\n  depfile = $out.d\n  deps = gcc\nbuild out/App: link\n' \
    "$tools" "$QUARVEL" >app/build.ninja
  rm -f app/out/App
  echo real >"$tools/ld.mode"
  (cd app && ninja >/dev/null) || fail "ninja links"
  touch -d '1 hour ago' app/out/App
  touch app/App.o
  echo "$kill_mode" >"$tools/ld.mode"
  (cd app && ninja >/dev/null 2>&1)
  check "killed under ninja: ninja succeeded" test $? -ne 0
  check_contains "killed under ninja: ninja links again" "$(cd app && ninja -n)" "[1/1]"
  echo real >"$tools/ld.mode"
  (cd app && ninja >/dev/null) || fail "ninja links after the killed link"
  check_eq "killed under ninja: the program runs" "init App" "$(run_ppc app/out/App)"
  check_eq "ninja: nothing to do after the link" "ninja: no work to do." "$(cd app && ninja)"
else
  echo "SKIP: a killed link under ninja: ninja is not installed"
fi

# A tool prefix without a directory: the tool is looked up on PATH, and one
# that is not there is not started.
QUARVEL_TOOLPREFIX=quarvel-no-such- quarvel_in app App
check_eq "missing tool: exit code" 5 "$rc"
check_contains "missing tool: not found" "$err" "quarvel-no-such-as: No such file or directory"
check_contains "missing tool: the hint" "$err" "The tool quarvel-no-such-as was not found or cannot be run"
check_contains "missing tool: as Fail" "$err" "as Fail"
e2e_done
