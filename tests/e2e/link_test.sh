#!/usr/bin/env bash
# Linking end to end with the real quarvel, assembler and linker, and running
# the result under qemu-ppc.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
STORAGE=Storage:1C2D3E4F5061
STDCHANS=StdChans:2E3F40516273


# --- A program of library and own modules runs its bodies in order.
mkdir app
make_module app Util 0000000000A1 --import $STORAGE --import $RTS
make_module app Both 0000000000A2 --import Util:0000000000A1 --import $STDCHANS --import $RTS --init --term
make_module app App 0000000000A3 --import Both:0000000000A2 --import Util:0000000000A1 \
  --import $STORAGE --import $RTS --init --term
quarvel_in app -stack 65536 -listmap App.map -outdir out App
check_eq "no outdir yet: error 6" 5 "$rc"
check_contains "error 6 names the path" "$out" $'ERROR: Can\'t Open Output File \'out/App_start.asm\'!\nQuarvel done ErrStatus: 0040'
check_lacks "no tool may run when the startup source cannot be written" "$out" "-o "

mkdir app/out
quarvel_in app -stack 65536 -listmap App.map -outdir out App
check_eq "link exit code" 0 "$rc"
check_contains "assembler line" "$out" "powerpc-linux-gnu-as  -o out/App_start.o out/App_start.asm"
check_contains "linker line" "$out" "powerpc-linux-gnu-ld -o out/App $TDIR/App.lnk -q -nostdlib -x -Map out/App.map"
check_contains "closing line" "$out" "Quarvel done ErrStatus: 0000"
check "-listmap writes the map into the output directory" test -s app/out/App.map
ran=$(run_ppc app/out/App)
check_eq "exit status of the program" 0 "$?"
check_eq "bodies in order" "init Storage
init StdChans
init Both
init App
term App
term Both
term StdChans" "$ran"
check_contains "stack cookie" "$(powerpc-linux-gnu-readelf -p .data app/out/App)" '$STACK:65536'
check_eq "key symbols kept" "App\$0000000000A3
Both\$0000000000A2
StdChans\$2E3F40516273
Storage\$1C2D3E4F5061
SystemRTS\$$RTS_KEY
Types\$0A1B2C3D4E5F
Util\$0000000000A1" "$(defined_key_symbols app/out/App)"

# --- An initialisation that halts: the modules initialised so far are
# terminated, the ones after it are never called.
mkdir halt
make_module halt First 0000000000B1 --import $RTS --init --term
make_module halt Stopper 0000000000B2 --import First:0000000000B1 --import $RTS --init --term --halt-in-init
make_module halt Later 0000000000B3 --import Stopper:0000000000B2 --import $RTS --init --term
quarvel_in halt -g Later
check_eq "halt link" 0 "$rc"
ran=$(run_ppc halt/Later)
check_eq "halted program exit status" 20 "$?"
check_eq "halt order" "init First
init Stopper
term Stopper
term First" "$ran"

# --- Failing tools: exits 5, is missing, is killed.
tools="$WORK/tools/"
mkdir -p "$tools"
printf '#!/bin/sh\nexit 5\n' > "$tools/as"
chmod +x "$tools/as"
QUARVEL_TOOLPREFIX=$tools quarvel_in app App
check_eq "as exits 5: exit code" 5 "$rc"
check_contains "as fail status" "$out" "Quarvel done ErrStatus: 2000"
check_contains "as fail stop, in the box of the link sequence" "$err" $'Assertion quarvel at Quarvel.LinkProgram\nas Fail'

QUARVEL_TOOLPREFIX=$WORK/nowhere/ quarvel_in app App
check_eq "missing as: exit code" 5 "$rc"
check_contains "missing as status" "$out" "Quarvel done ErrStatus: 2000"

printf '#!/bin/sh\nexec powerpc-linux-gnu-as "$@"\n' > "$tools/as"
printf '#!/bin/sh\nkill -9 $$\n' > "$tools/ld"
chmod +x "$tools/as" "$tools/ld"
QUARVEL_TOOLPREFIX=$tools quarvel_in app App
check_eq "killed ld: exit code" 5 "$rc"
check_contains "ld fail status" "$out" "Quarvel done ErrStatus: 4000"
check_contains "ld fail stop" "$err" "ld Fail"

# --- A "T:" that is not private is refused: error 15, no linker run.
mkdir -p "$WORK/shared-tmp/quarvel-$(id -u)"
chmod 777 "$WORK/shared-tmp/quarvel-$(id -u)"
rm -f app/App_start.asm
TMPDIR=$WORK/shared-tmp quarvel_in app App
check_eq "refused T: exit code" 5 "$rc"
check_contains "refused T: line" "$out" $'ERROR: Quarvel unclassified error\nQuarvel done ErrStatus: 8000'
check_contains "refused T: reason" "$err" "writable by group or others"
check_contains "refused T: what to do" "$err" "set TMPDIR to a directory of your own"
check_lacks "a refused T: is found before the assembler runs" "$out" "as  -o"
check "a refused T: is found before the startup source is written" test ! -e app/App_start.asm
e2e_done
