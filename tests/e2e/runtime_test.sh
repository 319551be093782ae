#!/bin/bash
# The runtime SystemRTS and the generated startup routine run for real:
# modules made by the generator, the startup source and link script written
# by the output writers, assembled and linked by the PowerPC binutils as the
# linker runs them, and the program run under qemu-ppc.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init

OUTGEN=$QUARVEL_BUILD/tests/quarvel_outgen
[[ -x "$OUTGEN" ]] || fail "$OUTGEN is not built"

ODD="$WORK/odd dir (1), a&b \$x"   # a directory that ld's script syntax would split

make_module . Alpha 0A0000000001 --import $RTS --init --term
make_module . Quiet 0B0000000002 --import $RTS --procs 2
make_module "$ODD" Beta 0C0000000003 --import $RTS --import Alpha:0A0000000001 --init
make_module . Gamma 0D0000000004 --import $RTS --init --term
make_module . Main 0E0000000005 --import Alpha:0A0000000001 --import Beta:0C0000000003 --init --term
make_module . Halter 0F0000000006 --import $RTS --init --term --halt-in-init

dirs=(--objdir "" --objdir "$M2LIB" --objdir "$ODD/")

# A program that ends normally: inits in ModuleList order, terms reversed.
echoed=$("$OUTGEN" --prog Main "${dirs[@]}" --stack 100000 --map Main.map --run \
  --module SystemRTS@1 --module Alpha:init:term --module Quiet --module Beta:init@2 \
  --module Gamma:init:term --module Main:init:term) || fail "writing or linking Main"
check_contains "assembler echo" $'\n'"$echoed" $'\n'"powerpc-linux-gnu-as  -o Main_start.o Main_start.asm"$'\n'
check_contains "linker echo" "$echoed" \
  $'\n'"powerpc-linux-gnu-ld -o Main $TDIR/Main.lnk -q -nostdlib -x -Map Main.map"$'\n'
check_contains "quoted item" "$(cat "$TDIR/Main.lnk")" "\"$ODD/Beta.o\""
check "no map file" test -s Main.map

out=$(run_ppc ./Main)
status=$?
check_eq "exit status of Main" 0 "$status"
check_eq "output of Main" "init Alpha
init Beta
init Gamma
init Main
term Main
term Gamma
term Alpha" "$out"

# The stack cookie is in the start data, and every module's own key
# symbol survives in the linked program together with its Mod2Key section.
cookie=$("$PPC_READELF" -p .data Main)
check_contains "stack cookie" "$cookie" '$STACK:100000'
check_eq "key symbols of Main" "Alpha\$0A0000000001
Beta\$0C0000000003
Gamma\$0D0000000004
Main\$0E0000000005
Quiet\$0B0000000002
SystemRTS\$$RTS_KEY" "$(defined_key_symbols Main)"
check_contains "the Mod2Key section of Main" "$("$PPC_READELF" -SW Main)" ' Mod2Key '

# A halting initialisation: its module still gets its termination call,
# the modules after it get neither, and the return code is the halt's.
"$OUTGEN" --prog Stop "${dirs[@]}" --run > /dev/null \
  --module SystemRTS@1 --module Alpha:init:term --module Halter:init:term \
  --module Gamma:init:term --module Main:init:term || fail "writing or linking Stop"
out=$(run_ppc ./Stop)
status=$?
check_eq "exit status of Stop" 20 "$status"
check_eq "output of Stop" "init Alpha
init Halter
term Halter
term Alpha" "$out"
check_lacks "cookie without -stack" "$("$PPC_READELF" -p .data Stop)" STACK

# A program whose modules have no bodies at all still starts and ends.
"$OUTGEN" --prog Quiet2 "${dirs[@]}" --run > /dev/null \
  --module SystemRTS@1 --module Quiet || fail "writing or linking Quiet2"
out=$(run_ppc ./Quiet2)
status=$?
check_eq "exit status of Quiet2" 0 "$status"
check_eq "output of Quiet2" "" "$out"

e2e_done
