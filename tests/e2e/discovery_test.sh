#!/usr/bin/env bash
# Discovery through the real quarvel on objects made by the real assembler:
# listing order, initialisation order, key mismatches with their report,
# missing modules, import cycles and the object directories.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# run DIR ARGS...: quarvel in DIR with no-op tools; sets out, err and rc.
run() { QUARVEL_TOOLPREFIX=$NOOP_TOOLS quarvel_in "$@"; }

# The objects of the link script's INPUT lines, one per line.
script_items() {
  sed -n 's/^INPUT(\(.*\))$/\1/p' "$TDIR/$1.lnk" | tr ' ' '\n'
}

# --- the walk of the example: P imports A, B, SystemRTS; A imports B.
mkdir walk
make_module walk B 0000000000B0 --import $RTS --init
make_module walk A 0000000000A0 --import B:0000000000B0 --import $RTS --init --term
make_module walk P 0000000000F0 --import A:0000000000A0 --import B:0000000000B0 --import $RTS --init
run walk -verbose P
check_eq "exit code" 0 "$rc"
check_eq "verbose run" "$BANNER

$(printf '\n    P\nSystemRTS\nP\nA\nB\n')
---------------------------
----- inits -----
B
A
P
----- terms -----
A
as  -o P_start.o P_start.asm
ld -o P $TDIR/P.lnk -q -nostdlib -x
Quarvel done ErrStatus: 0000" "$(printf '%s' "$out" | sed "s|^$NOOP_TOOLS||")"
check_eq "initialisation order in the link script" "P_start.o
$QUARVEL_LIB""SystemRTS.o
B.o
A.o
P.o" "$(script_items P)"

# --- -verbose+ lists keys and imports with the keys this module expects.
run walk -verbose+ A
check_contains "verbose+ of A" "$out" $'\nA  0000000000A0\n   B  0000000000B0\n   SystemRTS  '"$RTS_KEY"$'\n'
check_contains "verbose+ of SystemRTS" "$out" $'\nSystemRTS  '"$RTS_KEY"$'\n   <No Imports>\n'

# --- Key mismatch: B was rebuilt with a new key; A and P expect the old one.
mkdir mismatch
cp walk/A.o walk/P.o mismatch/
make_module mismatch B 0000000000B1 --import $RTS --init
run mismatch P
check_eq "mismatch exit code" 5 "$rc"
check_eq "mismatch run" "$BANNER


    P
ERROR: Key Mismatch
ERROR: Key Mismatch

---------------------
Module Key Mismatches
---------------------
B
   matching clients:   
   mismatching clients: A P


Quarvel done ErrStatus: 0020" "$out"
check "a key mismatch must not write the startup source" test ! -e mismatch/P_start.asm
run mismatch -verbose P
check_contains "verbose mismatch report" "$out" $'B 0000000000B1\n   matching clients:   \n   mismatching clients: A 0000000000B0 P 0000000000B0\n'
# A key that differs from the expected one in its middle word alone.
mkdir middle
cp walk/A.o walk/P.o middle/
make_module middle B 0000000100B0 --import $RTS --init
run middle -verbose P
check_eq "middle-word mismatch exit code" 5 "$rc"
check_contains "middle-word mismatch report" "$out" $'B 0000000100B0\n   matching clients:   \n   mismatching clients: A 0000000000B0 P 0000000000B0\n'

# --- A missing module stops discovery with error 0.
mkdir missing
make_module missing Q 0000000000C0 --import Gone:0000000000D0 --import $RTS
run missing Q
check_eq "missing exit code" 5 "$rc"
check_contains "missing line" "$out" $'ERROR: Can\'t Open Obj File \'Gone.o\'!\nQuarvel done ErrStatus: 0001'
check_contains "missing stop" "$err" "OpenElf() FAIL"
check "a missing module must not write output" test ! -e missing/Q_start.asm

# --- A cycle gives one warning and still links; the module entered first
# of the cycle comes last.
mkdir cycle
make_module cycle X 0000000000E1 --import Y:0000000000E2 --import $RTS --init
make_module cycle Y 0000000000E2 --import X:0000000000E1 --import $RTS --init
make_module cycle M 0000000000E0 --import X:0000000000E1 --import $RTS --init
run cycle M
check_eq "cycle exit code" 0 "$rc"
check_contains "cycle warning" "$out" $'Warning MutualImport: Y X\n'
check_eq "cycle order" "M_start.o
$QUARVEL_LIB""SystemRTS.o
Y.o
X.o
M.o" "$(script_items M)"

# --- A cycle through SystemRTS is not reported.
mkdir rtscycle
mkdir rtscycle/lib
cp "$M2LIB/SystemRTS.o" rtscycle/lib/
make_module rtscycle/lib Helper 0000000000AA --import $RTS
# A SystemRTS that imports Helper, which imports SystemRTS.
make_module rtscycle/lib SystemRTS $RTS_KEY --import Helper:0000000000AA
make_module rtscycle R 0000000000AB --import $RTS
QUARVEL_M2LIB=$WORK/rtscycle/lib run rtscycle R
check_lacks "a cycle through SystemRTS must not warn" "$out$err" MutualImport
check_contains "rts cycle closes" "$out" "Quarvel done ErrStatus: 0000"

# --- Object directories: the program's own directory first, then -indir,
# then the library, then the current directory.
mkdir -p dirs/prog dirs/extra dirs/cwd
make_module dirs/extra Lib 0000000000BA --import $RTS
make_module dirs/cwd Cur 0000000000BC --import $RTS
make_module dirs/prog Main 0000000000BB --import Lib:0000000000BA --import Cur:0000000000BC --import $RTS
run dirs/cwd -indir ../extra ../prog/Main.mod
check_eq "dirs exit code" 0 "$rc"
check_eq "dirs items" "Main_start.o
$QUARVEL_LIB""SystemRTS.o
../extra/Lib.o
Cur.o
../prog/Main.o" "$(script_items Main)"

# --- libc.so adds CNewLib as a root between SystemRTS and the program.
mkdir clib
make_module clib CNewLib 0000000000CC --import $RTS --init
make_module clib Prog 0000000000CD --import $RTS --init
run clib -libname libc.so Prog
check_eq "clib exit code" 0 "$rc"
check_eq "clib order" "Prog_start.o
$QUARVEL_LIB""SystemRTS.o
CNewLib.o
Prog.o
libc.so" "$(script_items Prog)"
check_contains "clib defsym" "$out" "--defsym INewlib=CNewLib\$_data"

# --- A module with a termination body and no initialisation body links:
# its state byte is set where its initialisation would be called.
mkdir termonly
make_module termonly T 0000000000DD --import $RTS --term
run termonly T
check_eq "term-only exit code" 0 "$rc"
check_contains "term-only closing line" "$out" "Quarvel done ErrStatus: 0000"
check_contains "term-only: started, no call" "$(cat termonly/T_start.asm)" \
  $'   stb %r0,1(%r13)\n   bl SystemRTS$Terminate\n'
check_contains "term-only: terminated" "$(cat termonly/T_start.asm)" $'   bl T$_term\n'

# --- The startup object as a link to a module's object file found in
# another directory: it is that file, whatever its path, and nothing is
# written. A hard link and a symbolic link alike.
mkdir -p linked/lib
make_module linked/lib Helper 00000000E001 --import $RTS --init
make_module linked Main 00000000E002 --import Helper:00000000E001 --import $RTS --init
cp linked/lib/Helper.o "$WORK/helper.keep"
for kind in hard symbolic; do
  rm -rf linked/out && mkdir linked/out
  if [[ $kind == hard ]]; then
    ln linked/lib/Helper.o linked/out/Main_start.o
  else
    ln -s ../lib/Helper.o linked/out/Main_start.o
  fi
  run linked Main -indir lib/ -outdir out/
  check_eq "startup object, a $kind link to a module's object: exit code" 5 "$rc"
  check_contains "startup object, a $kind link: the note" "$err" \
    "out/Main_start.o: the object file of module Helper, which the startup object of Main would overwrite"
  check "startup object, a $kind link: a startup source was written" test ! -e linked/out/Main_start.asm
  check "startup object, a $kind link: the module's object was overwritten" \
    cmp -s linked/lib/Helper.o "$WORK/helper.keep"
done
rm -rf linked/out && mkdir linked/out
run linked Main -indir lib/ -outdir out/
check_eq "the same program with no link at the startup object ($err)" 0 "$rc"

e2e_done
