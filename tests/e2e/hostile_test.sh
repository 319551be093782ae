#!/usr/bin/env bash
# Hostile names: directories, output directory, map file and temporary
# directory holding blanks, &, ;, $, *, =, quotes, back quotes and leading
# dashes reach as and ld as literal words. Every such link runs under
# qemu-ppc, and the command planted in the names ("touch CANARY") never runs.
# Module names are identifiers, so the hostile characters sit in the paths
# around them; a program name that the file-name split refuses stops the
# run before any tool.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

no_canary() {
  check_eq "$1: a command in a name ran" "" "$(find "$WORK" -name CANARY)"
}

# The word as the tools get it: "./" in front of a name that begins with "-".
word() {
  if [[ "$1" == -* ]]; then printf './%s' "$1"; else printf '%s' "$1"; fi
}

# One case per line, fields separated by tabs: the program module's
# directory (name characters only, as the -infil split allows), -indir,
# -outdir, -listmap and TMPDIR (relative to the case directory).
cases=$(cat <<'EOF'
my dir	lib dir	out dir	my map.map	tmp dir
-p b&c$d!	-l;touch CANARY	-o;touch CANARY	-m;touch CANARY.map	-t;touch CANARY
a&touch CANARY	$(touch CANARY)	`touch CANARY`	'; touch CANARY '.map	t$(touch CANARY)
x$HOME	it's lib	o*x=y $PATH	"m".map	-t"q"
-	--	--o	--help	-
EOF
)

n=0
while IFS=$'\t' read -r pdir idir odir map tmp; do
  n=$((n + 1))
  what="case $n (program in '$pdir', -indir '$idir', -outdir '$odir')"
  dir="$WORK/case$n"
  mkdir -p "$dir" && cd "$dir" || fail "$what: cannot make $dir"
  mkdir -p -- "$odir" "$tmp"
  make_module "./$idir" Lib 0000000000C1 --import $RTS --init --term
  make_module "./$pdir" Prog 0000000000C2 --import Lib:0000000000C1 --import $RTS --init --term
  cd "$WORK" || fail "cannot enter $WORK"

  out=$(cd "$dir" && TMPDIR=$tmp "$QUARVEL" "$pdir/Prog" -indir "$idir" -outdir "$odir" \
    -listmap "$map" 2>"$WORK/err" </dev/null)
  rc=$?
  err=$(cat "$WORK/err")
  check_eq "$what: exit code ($err)" 0 "$rc"
  check_contains "$what: closing line" "$out" "Quarvel done ErrStatus: 0000"
  base=$(word "$odir/Prog")
  check_contains "$what: assembler line" "$out" \
    "powerpc-linux-gnu-as  -o ${base}_start.o ${base}_start.asm"$'\n'
  check_contains "$what: linker line" "$out" \
    "powerpc-linux-gnu-ld -o $base $(word "$tmp/quarvel-$(id -u)/Prog.lnk") -q -nostdlib -x -Map $(word "$odir/$map")"$'\n'
  check "$what: no map file '$odir/$map'" test -f "$dir/$odir/$map"
  check "$what: no link script in '$tmp'" test -f "$dir/$tmp/quarvel-$(id -u)/Prog.lnk"
  ran=$(run_ppc "$dir/$odir/Prog")
  check_eq "$what: program exit status" 0 "$?"
  check_eq "$what: program output" "init Lib
init Prog
term Prog
term Lib" "$ran"
  no_canary "$what"
done <<< "$cases"
check_eq "cases run" 5 "$n"

# --- A double quote in a link-script item stops the run before ld; the
# command in the name never runs.
mkdir quote
make_module quote Prog 0000000000C3 --import $RTS --init
make_module 'quote/i"d;touch CANARY' Quoted 0000000000C4 --import $RTS --init
make_module quote Outer 0000000000C5 --import Quoted:0000000000C4 --import $RTS --init
mkdir 'quote/q"d;touch CANARY'
for args in "-outdir|q\"d;touch CANARY|Prog" "-indir|i\"d;touch CANARY|Outer"; do
  IFS='|' read -r option value program <<< "$args"
  quarvel_in quote "$option" "$value" "$program"
  check_eq "double quote in $option: exit code" 20 "$rc"
  check_contains "double quote in $option: stop" "$err" \
    "Can't name a file with a double quote in the link script: "
  check_contains "double quote in $option: the name in the stop" "$err" "$value"
  check_lacks "double quote in $option: ld ran" "$out" "ld -o"
done
no_canary "double quote"

# --- Program names that the file-name split refuses: no tool runs.
for name in 'P;touch CANARY' 'P*x' "P'x" 'P"x' 'P|x'; do
  quarvel_in quote "$name"
  check_eq "program name '$name': exit code" 20 "$rc"
  check_contains "program name '$name': stop" "$err" "Bad CLI arg for Module name"
  check_lacks "program name '$name': a tool ran" "$out" "-o "
done
no_canary "refused program names"
e2e_done
