#!/usr/bin/env bash
# Large and deep programs, linked with no-op tools: a deep import chain
# keeps the ModuleList order of the recursive discovery walk, 10,000 modules
# in one directory link, a module imported by all others gets every importer
# into its client lists and the key-mismatch report, and module names as long
# as a key symbol can hold are handled. Programs on either side of the reach
# of the startup routine's conditional branch link for real and run, and one
# with more modules with an initialisation body than the routine can hold is
# refused. The objects come from m2objgen, which
# writes them directly; first it is checked against the real assembler.
set -uo pipefail
shopt -s nullglob
quarvel=$QUARVEL_BUILD/bin/quarvel
gen=$QUARVEL_BUILD/tools/m2objgen
modgen=$QUARVEL_BUILD/tools/m2modgen
rts=$QUARVEL_BUILD/lib/m2lv3/SystemRTS.o
readelf=powerpc-linux-gnu-readelf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rts_key=$($readelf -sW "$rts" | awk '$7 != "UND" && $8 ~ /^SystemRTS\$/ { sub(/^SystemRTS\$/, "", $8); print $8; exit }')
mkdir -p "$work/noop"
printf '#!/bin/sh\nexit 0\n' >"$work/noop/as"
printf '#!/bin/sh\nexit 0\n' >"$work/noop/ld"
chmod +x "$work/noop/as" "$work/noop/ld"

# Symbols, relocations and section types, as the linker and the key reader
# see them.
elf_view() {
  $readelf -sW -rW "$1" | tail -n +2
  $readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \(.\{17\}\) \([A-Z]*\) .*/\1 \2/p'
}

# --- m2objgen writes what the assembler makes of m2modgen's source --------
while read -r -a args; do
  "$modgen" "${args[@]}" >"$work/x.s" && powerpc-linux-gnu-as -o "$work/as.o" "$work/x.s" &&
    "$gen" module "$work/gen.o" "${args[@]}" ||
    { fail "could not make the module ${args[*]}"; continue; }
  diff <(elf_view "$work/as.o") <(elf_view "$work/gen.o") >"$work/diff" ||
    { fail "m2objgen differs from the assembler for: ${args[*]}"; head -20 "$work/diff"; }
done <<EOF
Foo 0123456789AB --import Bar:111122223333 --import SystemRTS:$rts_key --init --term --procs 3 --call Bar\$Proc1
Bare 0123456789AB
Pb 0123456789AB --procs 2 --call Q\$P1 --progbits-key --mod2key X\$Y
Nk 0123456789AB --no-own-key --undef U\$1 --def D\$x
Hl 0123456789AB --init --halt-in-init --import SystemRTS:$rts_key
Tm 0123456789AB --term --import A:000000000000 --call A\$Proc0 --call A\$Proc1
EOF

# program DIR GENERATOR-OPTIONS...: writes the program, adds the runtime.
program() {
  local dir=$1; shift
  "$gen" program "$dir" --rts-key "$rts_key" "$@" >/dev/null || fail "m2objgen program $*"
  cp "$rts" "$dir/lib/"
  mkdir -p "$dir/out" "$dir/tmp"
}

# link DIR PREFIX: runs quarvel on the program in DIR; output in DIR/log.
link() {
  local dir=$1 prefix=$2 rc=0
  (cd "$dir/out" && TMPDIR=$dir/tmp QUARVEL_TOOLPREFIX=$prefix QUARVEL_M2LIB=$dir/lib \
    "$quarvel" -infil "$dir/prog/$(cat "$dir/program.txt")" -indir "$dir/indir" \
    -outdir "$dir/out/" >"$dir/log" 2>&1 </dev/null) || rc=$?
  return $rc
}

script_of() { echo "$1/tmp/quarvel-$(id -u)/$(cat "$1/program.txt").lnk"; }

# The modules of a link script in ModuleList order (after the startup object).
script_modules() {
  sed -n 's/^INPUT(\(.*\))$/\1/p' "$1" | tr ' ' '\n' | tail -n +2 | sed 's|.*/||; s|\.o$||'
}

# The discovery walk, over the key symbols that readelf shows:
# roots SystemRTS and the program module; a catalogued module keeps its
# place, one being entered closes a cycle, a new one is appended after all
# its imports (depth first, in symbol-table order). Recursion is kept on an
# explicit stack of (module, next import).
walk_oracle() {
  local dir=$1
  local objects=("$dir"/prog/*.o "$dir"/indir/*.o "$dir"/lib/*.o)
  $readelf -sW "${objects[@]}" | awk -v root="$(cat "$dir/program.txt")" '
    BEGIN { h = "[0-9A-F]"; key = "^[A-Za-z_][A-Za-z0-9_]*[$]" h h h h h h h h h h h h "$" }
    function flush(   i) { count[own] = n; for (i = 1; i <= n; i++) imp[own, i] = pending[i] }
    /^File: / { if (own != "") flush(); own = ""; n = 0; next }
    $8 ~ key {
      split($8, part, "$")
      if ($7 == "UND") { pending[++n] = part[1] } else { own = part[1] }
    }
    function enter(m) { state[m] = 1; sp++; stack[sp] = m; next_imp[sp] = 1 }
    END {
      if (own != "") flush()
      state["SystemRTS"] = 2; print "SystemRTS"
      enter(root)
      while (sp > 0) {
        m = stack[sp]
        if (next_imp[sp] > count[m]) { state[m] = 2; print m; sp--; continue }
        i = imp[m, next_imp[sp]++]
        if (!(i in state)) enter(i)
      }
    }'
}

# --- a deep chain: the order of the recursive walk -------------------------
chain=$work/chain
program "$chain" --shape chain --modules 20000 --leaf-every 4 --cycles 3 --procs 1 --seed 7
link "$chain" "$work/noop/" || fail "deep chain: quarvel failed: $(tail -3 "$chain/log")"
walk_oracle "$chain" >"$chain/oracle.txt"
cmp -s "$chain/oracle.txt" "$chain/order.txt" ||
  fail "deep chain: the generator's walk and the walk over readelf's symbols differ"
script_modules "$(script_of "$chain")" | cmp -s - "$chain/oracle.txt" ||
  fail "deep chain: ModuleList order is not that of the recursive walk"
depth=$(awk '/^depth/ { print $2 }' "$chain/summary.txt")
[[ $depth -ge 15000 ]] || fail "deep chain: import depth only $depth"
[[ $(grep -c '^Warning MutualImport:' "$chain/log") -eq 3 ]] ||
  fail "deep chain: expected 3 MutualImport warnings, got $(grep -c '^Warning MutualImport:' "$chain/log")"

# --- generated programs really link and run --------------------------------
small=$work/small
program "$small" --shape mixed --modules 150 --seed 2
if link "$small" powerpc-linux-gnu-; then
  qemu-ppc "$small/out/$(cat "$small/program.txt")" >"$small/run.out" ||
    fail "small program: the linked program failed"
  cmp -s "$small/run.out" "$small/run.txt" || fail "small program: init/term lines out of order"
  script_modules "$(script_of "$small")" | cmp -s - "$small/order.txt" ||
    fail "small program: ModuleList order is not that of the recursive walk"
else
  fail "small program: the real link failed: $(tail -3 "$small/log")"
fi

# --- the startup routine's branch to the stop label -----------------------
# Line 35 reaches the stop label with a conditional branch up to 2,729
# modules with an initialisation body; from 2,730 on it branches over an
# unconditional branch. Both link for real and run every body in order.
started_lines() {  # lines 34 to 37 of a startup source, each ended by "|"
  awk '/^   cmpwi cr0,%r0,0$/ { on = 1 }
       on { printf "%s|", $0 }
       /^   stb %r0,0\(%r13\)$/ { exit }' "$1"
}
while IFS='|' read -r inits line35; do
  reach=$work/reach$inits
  program "$reach" --shape mixed --modules "$inits" --init-percent 100 --procs 2 --seed 6
  if link "$reach" powerpc-linux-gnu-; then
    asm=$reach/out/Bench_start.asm
    [[ $(grep -c '\$_init$' "$asm") -eq $inits ]] || fail "$inits inits: wrong number of calls"
    window=$(started_lines "$asm")
    [[ $window == "   cmpwi cr0,%r0,0|$line35|   li %r0,1|   stb %r0,0(%r13)|" ]] ||
      fail "$inits inits: line 35 is not '$line35': $window"
    qemu-ppc "$reach/out/Bench" >"$reach/run.out" || fail "$inits inits: the linked program failed"
    cmp -s "$reach/run.out" "$reach/run.txt" || fail "$inits inits: init/term lines out of order"
    script_modules "$(script_of "$reach")" | cmp -s - "$reach/order.txt" ||
      fail "$inits inits: ModuleList order is not that of the recursive walk"
  else
    fail "$inits inits: the real link failed: $(grep -m3 -e Error -e truncated "$reach/log")"
  fi
  rm -rf "$reach"
done <<'EOF'
2729|   bne cr0,Bench$_stop
2730|   beq cr0,8|   b Bench$_stop
EOF

# The frame size and the state byte displacements are signed 16-bit fields:
# 32,601 modules with an initialisation body are refused before the startup
# source is written (a fatal stop with no error recorded).
over=$work/over
program "$over" --shape mixed --modules 32601 --init-percent 100 --procs 1 --seed 6
link "$over" "$work/noop/"
rc=$?
[[ $rc -eq 20 ]] || fail "32,601 inits: exit code $rc, want 20"
grep -qx 'Too many modules with an initialisation body: 32601 (at most 32600)' "$over/log" ||
  fail "32,601 inits: no refusal naming the count and the limit: $(tail -3 "$over/log")"
grep -q 'ErrStatus: 0000$' "$over/log" || fail "32,601 inits: status is not 0000"
[[ ! -e "$over/out/Bench_start.asm" ]] || fail "32,601 inits: a startup source was written"
rm -rf "$over"

# --- 10,000 modules in one directory, names of 200 characters -------------
one=$work/onedir
program "$one" --shape mixed --modules 10000 --dirs 1 --name-len 200 --procs 4 --seed 4
if link "$one" "$work/noop/"; then
  script=$(script_of "$one")
  script_modules "$script" | cmp -s - "$one/order.txt" ||
    fail "one directory: ModuleList order is not that of the recursive walk"
  items=$(sed -n 's/^INPUT(\(.*\))$/\1/p' "$script" | tr ' ' '\n' | wc -l)
  [[ $items -eq 10002 ]] || fail "one directory: $items link script items, want 10002"
  awk '/^INPUT\(/ && NR < total { if (split($0, w, " ") != 5) bad = 1 } END { exit bad }' \
    total="$(( (10002 + 4) / 5 ))" "$script" || fail "one directory: an INPUT line without five items"
  inits=$(grep -c '^   bl .*\$_init$' "$one/out/$(cat "$one/program.txt")_start.asm")
  want=$(awk '/^init/ { print $2 }' "$one/summary.txt")
  [[ $inits -eq $want ]] || fail "one directory: $inits initialisation calls, want $want"
else
  fail "one directory: quarvel failed: $(tail -3 "$one/log")"
fi

# --- a module imported by all others, every third with another key --------
hub=$work/hub
program "$hub" --shape hub --modules 10000 --mismatch 3 --procs 1 --seed 5
link "$hub" "$work/noop/"
rc=$?
[[ $rc -eq 5 ]] || fail "hub: exit code $rc, want 5"
seq 1 9998 | awk '{ print ($1 % 3 == 0 ? "x" : "m"), "M" $1 }' >"$hub/clients"
want_match=$( (echo Bench; awk '$1 == "m" { print $2 }' "$hub/clients") )
want_mismatch=$(awk '$1 == "x" { print $2 }' "$hub/clients")
report() {  # the names of one section of Hub's report entry
  awk -v want="$1" '
    $0 == "Hub" { inhub = 1; next }
    inhub && $0 == "" { exit }
    inhub && /^   matching clients:/ { sec = "m" }
    inhub && /^   mismatching clients:/ { sec = "x" }
    inhub && sec == want { n = split(substr($0, 24), w, " "); for (i = 1; i <= n; i++) print w[i] }
  ' "$hub/log"
}
[[ "$(report m)" == "$want_match" ]] || fail "hub: matching clients are not every importer in order"
[[ "$(report x)" == "$want_mismatch" ]] || fail "hub: mismatching clients are not every third importer"
[[ $(grep -c '^ERROR: Key Mismatch$' "$hub/log") -eq 3332 ]] ||
  fail "hub: $(grep -c '^ERROR: Key Mismatch$' "$hub/log") Key Mismatch lines, want 3332"
[[ ! -e "$hub/out/Bench_start.asm" ]] || fail "hub: output written despite the mismatches"

# --- the longest module names a key symbol holds ---------------------------
# A key symbol must lie within the first 10000 characters of its name: a
# module name of 9,987 characters is the longest that a key can follow.
long=$work/long
mkdir -p "$long/prog" "$long/lib" "$long/out" "$long/tmp"
cp "$rts" "$long/lib/"
name9987=L$(printf 'x%.0s' $(seq 2 9987))
name10000=L$(printf 'y%.0s' $(seq 2 10000))
lrun() {  # expected exit code, then the objects' m2objgen module arguments
  local want=$1 rc=0; shift
  "$gen" module "$long/prog/P.o" "$@" || fail "m2objgen module $*"
  (cd "$long/out" && TMPDIR=$long/tmp QUARVEL_TOOLPREFIX=$work/noop/ QUARVEL_M2LIB=$long/lib \
    "$quarvel" -infil "$long/prog/P" -outdir "$long/out/" >"$long/log" 2>&1 </dev/null) || rc=$?
  [[ $rc -eq $want ]] || fail "long names: exit code $rc, want $want: $(tail -2 "$long/log")"
}
# The program module's own key names a module of 9,987 characters.
lrun 0 "$name9987" 0123456789AB --init --import "SystemRTS:$rts_key" --import "$name10000:0123456789AB"
[[ $(script_modules "$long/tmp/quarvel-$(id -u)/P.lnk" | tail -1) == "$name9987" ]] ||
  fail "long names: the program module's long name is not last in the link script"
grep -qx "   bl $name9987\$_init" "$long/out/P_start.asm" ||
  fail "long names: no initialisation call for the long-named module"
# An import of a module of 9,987 characters: its file cannot be found.
lrun 5 P 0123456789AB --import "SystemRTS:$rts_key" --import "$name9987:0123456789AB"
grep -qF "ERROR: Can't Open Obj File '$name9987.o'!" "$long/log" ||
  fail "long names: no error line naming the missing long-named object"
grep -q 'ErrStatus: 0001$' "$long/log" || fail "long names: status is not 0001"
# An own key symbol of 10,000 characters is no key symbol.
lrun 20 "$name10000" 0123456789AB --import "SystemRTS:$rts_key"
grep -q 'BUG: TstKeySymbol fail in KeySection' "$long/log" ||
  fail "long names: a 10,000-character own key symbol was not refused"

[[ $failures -eq 0 ]] && echo "scale: all checks passed"
exit $((failures > 0))
