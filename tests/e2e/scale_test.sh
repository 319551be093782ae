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
source "$(dirname "$0")/lib.sh"
e2e_init
rts=$M2LIB/SystemRTS.o

# Symbols, relocations and section types, as the linker and the key reader
# see them.
elf_view() {
  "$PPC_READELF" -sW -rW "$1" | tail -n +2
  "$PPC_READELF" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \(.\{17\}\) \([A-Z]*\) .*/\1 \2/p'
}

# --- m2objgen writes what the assembler makes of m2modgen's source --------
while read -r -a args; do
  "$M2MODGEN" "${args[@]}" >"$WORK/x.s" && "$PPC_AS" -o "$WORK/as.o" "$WORK/x.s" &&
    "$M2OBJGEN" module "$WORK/gen.o" "${args[@]}" || fail "could not make the module ${args[*]}"
  check_eq "m2objgen differs from the assembler for: ${args[*]}" \
    "$(elf_view "$WORK/as.o")" "$(elf_view "$WORK/gen.o")"
done <<EOF
Foo 0123456789AB --import Bar:111122223333 --import $RTS --init --term --procs 3 --call Bar\$Proc1
Bare 0123456789AB
Pb 0123456789AB --procs 2 --call Q\$P1 --progbits-key --mod2key X\$Y
Nk 0123456789AB --no-own-key --undef U\$1 --def D\$x
Hl 0123456789AB --init --halt-in-init --import $RTS
Tm 0123456789AB --term --import A:000000000000 --call A\$Proc0 --call A\$Proc1
EOF

# program DIR GENERATOR-OPTIONS...: writes the program, adds the runtime.
program() {
  local dir=$1; shift
  "$M2OBJGEN" program "$dir" --rts-key "$RTS_KEY" "$@" >/dev/null || fail "m2objgen program $*"
  cp "$rts" "$dir/lib/"
  mkdir -p "$dir/out" "$dir/tmp"
}

# link DIR PREFIX: runs quarvel on the program in DIR; output in DIR/log.
link() {
  local dir=$1 prefix=$2 rc=0
  (cd "$dir/out" && TMPDIR=$dir/tmp QUARVEL_TOOLPREFIX=$prefix QUARVEL_M2LIB=$dir/lib \
    "$QUARVEL" -infil "$dir/prog/$(cat "$dir/program.txt")" -indir "$dir/indir" \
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
  "$PPC_READELF" -sW "${objects[@]}" | awk -v root="$(cat "$dir/program.txt")" '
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
chain=$WORK/chain
program "$chain" --shape chain --modules 20000 --leaf-every 4 --cycles 3 --procs 1 --seed 7
link "$chain" "$NOOP_TOOLS" || fail "deep chain: quarvel failed: $(tail -3 "$chain/log")"
walk_oracle "$chain" >"$chain/oracle.txt"
check "deep chain: the generator's walk and the walk over readelf's symbols differ" \
  cmp -s "$chain/oracle.txt" "$chain/order.txt"
script_modules "$(script_of "$chain")" >"$chain/script.txt"
check "deep chain: ModuleList order is not that of the recursive walk" \
  cmp -s "$chain/script.txt" "$chain/oracle.txt"
depth=$(awk '/^depth/ { print $2 }' "$chain/summary.txt")
check "deep chain: import depth only $depth" test "$depth" -ge 15000
check_eq "deep chain: MutualImport warnings" 3 "$(grep -c '^Warning MutualImport:' "$chain/log")"

# --- generated programs really link and run --------------------------------
small=$WORK/small
program "$small" --shape mixed --modules 150 --seed 2
if check "small program: the real link failed" link "$small" powerpc-linux-gnu-; then
  check "small program: the linked program failed" \
    run_ppc "$small/out/$(cat "$small/program.txt")" >"$small/run.out"
  check "small program: init/term lines out of order" cmp -s "$small/run.out" "$small/run.txt"
  script_modules "$(script_of "$small")" >"$small/script.txt"
  check "small program: ModuleList order is not that of the recursive walk" \
    cmp -s "$small/script.txt" "$small/order.txt"
else
  tail -3 "$small/log" >&2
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
  reach=$WORK/reach$inits
  program "$reach" --shape mixed --modules "$inits" --init-percent 100 --procs 2 --seed 6
  if check "$inits inits: the real link failed" link "$reach" powerpc-linux-gnu-; then
    asm=$reach/out/Bench_start.asm
    check_eq "$inits inits: the number of calls" "$inits" "$(grep -c '\$_init$' "$asm")"
    check_eq "$inits inits: line 35 is not '$line35'" \
      "   cmpwi cr0,%r0,0|$line35|   li %r0,1|   stb %r0,0(%r13)|" "$(started_lines "$asm")"
    check "$inits inits: the linked program failed" run_ppc "$reach/out/Bench" >"$reach/run.out"
    check "$inits inits: init/term lines out of order" cmp -s "$reach/run.out" "$reach/run.txt"
    script_modules "$(script_of "$reach")" >"$reach/script.txt"
    check "$inits inits: ModuleList order is not that of the recursive walk" \
      cmp -s "$reach/script.txt" "$reach/order.txt"
  else
    grep -m3 -e Error -e truncated "$reach/log" >&2
  fi
  rm -rf "$reach"
done <<'EOF'
2729|   bne cr0,Bench$_stop
2730|   beq cr0,8|   b Bench$_stop
EOF

# The frame size and the state byte displacements are signed 16-bit fields:
# 32,601 modules with an initialisation body are refused before the startup
# source is written (a fatal stop with no error recorded).
over=$WORK/over
program "$over" --shape mixed --modules 32601 --init-percent 100 --procs 1 --seed 6
link "$over" "$NOOP_TOOLS"
check_eq "32,601 inits: exit code" 20 "$?"
check "32,601 inits: no refusal naming the count and the limit: $(tail -3 "$over/log")" \
  grep -qx 'Too many modules with an initialisation body: 32601 (at most 32600)' "$over/log"
check "32,601 inits: status is not 0000" grep -q 'ErrStatus: 0000$' "$over/log"
check "32,601 inits: a startup source was written" test ! -e "$over/out/Bench_start.asm"
rm -rf "$over"

# --- 10,000 modules in one directory, names of 200 characters -------------
one=$WORK/onedir
program "$one" --shape mixed --modules 10000 --dirs 1 --name-len 200 --procs 4 --seed 4
if check "one directory: quarvel failed" link "$one" "$NOOP_TOOLS"; then
  script=$(script_of "$one")
  script_modules "$script" >"$one/script.txt"
  check "one directory: ModuleList order is not that of the recursive walk" \
    cmp -s "$one/script.txt" "$one/order.txt"
  check_eq "one directory: link script items" 10002 \
    "$(sed -n 's/^INPUT(\(.*\))$/\1/p' "$script" | tr ' ' '\n' | wc -l)"
  check "one directory: an INPUT line without five items" \
    awk '/^INPUT\(/ && NR < total { if (split($0, w, " ") != 5) bad = 1 } END { exit bad }' \
    total="$(( (10002 + 4) / 5 ))" "$script"
  check_eq "one directory: initialisation calls" "$(awk '/^init/ { print $2 }' "$one/summary.txt")" \
    "$(grep -c '^   bl .*\$_init$' "$one/out/$(cat "$one/program.txt")_start.asm")"
else
  tail -3 "$one/log" >&2
fi

# --- a module imported by all others, every third with another key --------
hub=$WORK/hub
program "$hub" --shape hub --modules 10000 --mismatch 3 --procs 1 --seed 5
link "$hub" "$NOOP_TOOLS"
check_eq "hub: exit code" 5 "$?"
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
check "hub: matching clients are not every importer in order" test "$(report m)" == "$want_match"
check "hub: mismatching clients are not every third importer" test "$(report x)" == "$want_mismatch"
check_eq "hub: Key Mismatch lines" 3332 "$(grep -c '^ERROR: Key Mismatch$' "$hub/log")"
check "hub: output written despite the mismatches" test ! -e "$hub/out/Bench_start.asm"

# --- the longest module names a key symbol holds ---------------------------
# A key symbol must lie within the first 10000 characters of its name: a
# module name of 9,987 characters is the longest that a key can follow.
long=$WORK/long
mkdir -p "$long/prog" "$long/lib" "$long/out" "$long/tmp"
cp "$rts" "$long/lib/"
name9987=L$(printf 'x%.0s' $(seq 2 9987))
name10000=L$(printf 'y%.0s' $(seq 2 10000))
lrun() {  # expected exit code, then the objects' m2objgen module arguments
  local want=$1 rc=0; shift
  "$M2OBJGEN" module "$long/prog/P.o" "$@" || fail "m2objgen module $*"
  (cd "$long/out" && TMPDIR=$long/tmp QUARVEL_TOOLPREFIX=$NOOP_TOOLS QUARVEL_M2LIB=$long/lib \
    "$QUARVEL" -infil "$long/prog/P" -outdir "$long/out/" >"$long/log" 2>&1 </dev/null) || rc=$?
  check_eq "long names: exit code ($(tail -2 "$long/log"))" "$want" "$rc"
}
# The program module's own key names a module of 9,987 characters.
lrun 0 "$name9987" 0123456789AB --init --import "$RTS" --import "$name10000:0123456789AB"
# The link takes the long-named module from the file that held it.
check "long names: the file that held the long-named module is not last in the link script" \
  test "$(script_modules "$long/tmp/quarvel-$(id -u)/P.lnk" | tail -1)" == P
check "long names: no initialisation call for the long-named module" \
  grep -qx "   bl $name9987\$_init" "$long/out/P_start.asm"
# An import of a module of 9,987 characters: its file cannot be found.
lrun 5 P 0123456789AB --import "$RTS" --import "$name9987:0123456789AB"
check "long names: no error line naming the missing long-named object" \
  grep -qF "ERROR: Can't Open Obj File '$name9987.o'!" "$long/log"
check "long names: status is not 0001" grep -q 'ErrStatus: 0001$' "$long/log"
# An own key symbol of 10,000 characters is no key symbol.
lrun 20 "$name10000" 0123456789AB --import "$RTS"
check "long names: a 10,000-character own key symbol was not refused" \
  grep -q 'BUG: TstKeySymbol fail in KeySection' "$long/log"
e2e_done
