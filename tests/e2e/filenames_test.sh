#!/usr/bin/env bash
# ld links exactly the object files that discovery read and key-checked:
# a module whose file is named otherwise than the module (its key symbol
# names another module, or the same in another letter case) is linked
# from that file, as the depfile and quarvel-query objects name it, never
# from a file of the module's own name.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# The objects of the link script's INPUT lines after the startup object.
script_objects() {
  sed -n 's/^INPUT(\(.*\))$/\1/p' "$TDIR/$1.lnk" | tr ' ' '\n' | sed 1d | grep -v '^lib[cm]\.'
}

# --- Foo.o holds the module Bar. A Bar.o that another user puts beside it
# just before ld opens its inputs (another module, another key) is not
# linked: Foo.o is.
make_module lib Bar 00000000F101 --import $RTS --init
mv lib/Bar.o lib/Foo.o
make_module planted Bar 00000000F1FF --import $RTS --init --term
make_module app Main 00000000F102 --import Foo:00000000F101 --import $RTS --init
planter=()
if second_user "a Bar.o planted by another user"; then
  chmod 1777 lib
  chmod a+r planted/Bar.o
  planter=(setpriv --reuid=$SECOND_UID --regid=$SECOND_UID --clear-groups)
fi
tools=$WORK/tools
tool_wrappers "$tools" "" "${planter[*]} cp \"$WORK/planted/Bar.o\" \"$WORK/lib/Bar.o\" || exit 99"
QUARVEL_TOOLPREFIX=$tools/ QUARVEL_DEPFILE=$WORK/app.d quarvel_in app Main -indir "$WORK/lib"
check_eq "Foo.o holding Bar: exit code ($err)" 0 "$rc"
check "the planted Bar.o is not there" test -s lib/Bar.o
check_contains "Foo.o holding Bar: the warning says which file the link uses" "$err" \
  "Warning: $WORK/lib/Foo.o holds the module Bar (its own key symbol), not Foo; the link uses $WORK/lib/Foo.o"
check_eq "Foo.o holding Bar: the link script's objects" \
  "${QUARVEL_LIB}SystemRTS.o
$WORK/lib/Foo.o
Main.o" "$(script_objects Main)"
check_eq "the module's key symbols in the program: Foo.o's, not the planted file's" \
  "Bar\$00000000F101
Main\$00000000F102
SystemRTS\$$RTS_KEY" "$(defined_key_symbols app/Main)"
check_eq "the program runs Foo.o's bodies" $'init Bar\ninit Main' "$(run_ppc app/Main)"
check_contains "the depfile names the file the link uses" "$(cat app.d)" " $WORK/lib/Foo.o"
check_lacks "the depfile does not name the planted file" "$(cat app.d)" "Bar.o"
query_in app objects Main -indir "$WORK/lib"
check_eq "quarvel-query objects: the objects of the link script" "$(script_objects Main)" "$out"

# --- A module imported as wholestr whose file wholestr.o holds WholeStr,
# on a host whose file names keep letter case: it links and runs.
make_module case WholeStr 00000000F201 --import $RTS --init --term
mv case/WholeStr.o case/wholestr.o
make_module case Main 00000000F202 --import wholestr:00000000F201 --import $RTS --init
quarvel_in case Main
check_eq "wholestr.o holding WholeStr: exit code ($err)" 0 "$rc"
check_contains "wholestr.o holding WholeStr: the warning" "$err" \
  "Warning: wholestr.o holds the module WholeStr (its own key symbol), not wholestr; the link uses wholestr.o"
check_eq "wholestr.o holding WholeStr: the link script's objects" "${QUARVEL_LIB}SystemRTS.o
wholestr.o
Main.o" "$(script_objects Main)"
check_eq "wholestr.o holding WholeStr: the program" $'init WholeStr\ninit Main\nterm WholeStr' \
  "$(run_ppc case/Main)"
query_in case objects Main
check_eq "quarvel-query objects: the objects of that link script" "$(script_objects Main)" "$out"

# --- Where the file name and the module's name agree, the link script
# names the module's own file, as ever.
make_module same Lib 00000000F301 --import $RTS --init
make_module same Main 00000000F302 --import Lib:00000000F301 --import $RTS --init
quarvel_in same Main
check_eq "names that agree: exit code" 0 "$rc"
check_eq "names that agree: the link script" "INPUT(Main_start.o ${QUARVEL_LIB}SystemRTS.o Lib.o Main.o)
SECTIONS {Mod2Key : {KEEP(*(Mod2Key))}}" "$(cat "$TDIR/Main.lnk")"
check_lacks "names that agree: no warning" "$err" "holds the module"
e2e_done
