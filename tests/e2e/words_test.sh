#!/usr/bin/env bash
# Command-line words as users write them: a keyword and its value in one
# word, program names that read like start-option words, and assigns typed
# at the start of a path.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

mkdir -p app/inc "app/my inc" app/out
make_module app/inc Util 0000000000C1 --import $RTS --init
make_module "app/my inc" Spaced 0000000000C2 --import $RTS --init
make_module app Prog 0000000000C3 --import Util:0000000000C1 --import $RTS --init --term
make_module app Other 0000000000C4 --import Spaced:0000000000C2 --import $RTS --init

# Runs one command line in app and keeps what it printed and wrote.
link_and_keep() {
  local tag=$1
  shift
  quarvel_in app "$@"
  [[ $rc -eq 0 ]] || fail "$tag: exit code $rc:"$'\n'"$out"$'\n'"$err"
  printf '%s\n' "$out" > "$WORK/$tag.out"
  cp app/out/Prog_start.asm "$WORK/$tag.asm"
  cp "$TDIR/Prog.lnk" "$WORK/$tag.lnk"
  cp app/out/Prog "$WORK/$tag.prog"
}

# --- -NAME=VALUE is the two words -NAME VALUE: same output, files, tool lines.
link_and_keep two -INFIL Prog -indir inc -stack 4096 -outdir out -listmap Prog.map -g -verbose
link_and_keep one -INFIL=Prog -indir=inc -stack=4096 -outdir=out -listmap=Prog.map -g -verbose
for f in out asm lnk prog; do
  check "one-word and two-word forms differ in .$f" cmp -s "$WORK/one.$f" "$WORK/two.$f"
done
check_contains "the value reached the linker" "$(cat "$WORK/one.out")" "-Map out/Prog.map"
check "-listmap=Prog.map writes the map" test -s app/out/Prog.map
check_eq "linked program runs" "init Util
init Prog
term Prog" "$(run_ppc app/out/Prog)"

# A value stays one value whatever it holds.
quarvel_in app "-indir=my inc" -outdir=out Other
check_eq "-indir=my inc: exit code" 0 "$rc"
check_contains "-indir=my inc names the directory" "$(cat "$TDIR/Other.lnk")" '"my inc/Spaced.o"'

# --- Modules named like start-option words are programs like any other.
for name in Wait Cli StartPri; do
  mkdir -p "$name"
  make_module "$name" "$name" 0000000000D1 --import $RTS --init
  quarvel_in "$name" "$name" -g
  check_eq "$name links" 0 "$rc"
  check_eq "$name runs" "init $name" "$(run_ppc "$name/$name")"
done

# --- Assigns typed at the start of a path resolve as the program's own do.
lib=$WORK/lib
mkdir -p "$lib/Sub"
cp "$M2LIB"/*.o "$lib/"
make_module "$lib/Sub" Main 0000000000E1 --import $RTS --init
mkdir elsewhere
QUARVEL_M2LIB=$lib quarvel_in elsewhere m2lv3:Sub/Main -outdir T:
check_eq "typed assigns: exit code" 0 "$rc"
check_contains "the assembler line shows the resolved paths" "$out" \
  "powerpc-linux-gnu-as  -o $TDIR/Main_start.o $TDIR/Main_start.asm"
check_contains "the startup source's first line" "$(head -1 "$TDIR/Main_start.asm")" "#$TDIR/Main_start.asm"
check_contains "the link script names the resolved object" "$(cat "$TDIR/Main.lnk")" "$lib/Sub/Main.o"
check_eq "the program in T: runs" "init Main" "$(run_ppc "$TDIR/Main")"

QUARVEL_M2LIB=$lib quarvel_in elsewhere M2LV3:Sub/Main -outdir Work:out
check_contains "another device name stays as it is" "$out" \
  "ERROR: Can't Open Output File 'Work:out/Main_start.asm'!"

e2e_done
