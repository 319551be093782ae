#!/usr/bin/env bash
# quarvel-query's costs and hidden files, checked against the real tools:
# the modules' text adds up to the text of the program that ld links, each
# module retains what leaves the program without it, a later object file of
# a module's name is told as shadowed, and the graph of a thousand modules
# renders through real dot.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
for tool in jq dot; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# m2modgen's module with extra lines of assembly after it.
module_with() {  # module_with DIR NAME KEY EXTRA [m2modgen options]
  local dir=$1 name=$2 key=$3 extra=$4
  shift 4
  "$M2MODGEN" "$name" "$key" "$@" >"$dir/$name.s" || fail "m2modgen $name"
  printf '%b' "$extra" >>"$dir/$name.s"
  "$PPC_AS" -o "$dir/$name.o" "$dir/$name.s" || fail "assembling $name"
}

# Main imports A and B, which both import C; C alone imports D. D's text
# is aligned to 32 bytes and B has read-only data and bss, so that the
# program's text holds padding.
mkdir app
make_module app D 00000000000D --import $RTS --init --procs 3
module_with app C 00000000000C '\t.text\n\t.p2align 5\nC$Big:\n\t.space 36\n' \
  --import D:00000000000D --import $RTS --init --procs 2
module_with app B 00000000000B '\t.section .rodata\n\t.ascii "abc"\n\t.bss\n\t.space 40\n' \
  --import C:00000000000C --import $RTS --init --term --procs 5
make_module app A 00000000000A --import C:00000000000C --import $RTS --procs 1
make_module app Main 000000000001 --import A:00000000000A --import B:00000000000B --import $RTS --init

# --- size: the modules' text plus the startup object's is the program's.
mkdir app/out
quarvel_in app -outdir out Main
expect_eq "Main links" 0 "$rc"
query_in app size Main
check_eq "size: exit code" 0 "$rc"
sizes=$out
# The executable sections of a file: ALIGN SIZE a line, in file order.
exec_sections() {
  local -a f
  while read -r -a f; do
    local n=${#f[@]}
    [[ ${f[n - 4]} == *X* ]] && echo "${f[n - 1]} $((16#${f[n - 6]}))"
  done < <("$PPC_READELF" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] //p')
}
query_in app objects Main
objects=(out/Main_start.o $out)
laid=0 startup=0 padding=0
for file in "${objects[@]}"; do
  [[ $file == /* ]] || file=app/$file
  while read -r align size; do
    (( align < 1 )) && align=1
    start=$(( (laid + align - 1) / align * align ))
    (( padding += start - laid, laid = start + size ))
    [[ $file == app/out/Main_start.o ]] && (( startup += size ))
  done < <(exec_sections "$file")
done
program_text=$(exec_sections app/out/Main | awk '{ s += $2 } END { print s }')
modules_text=$(awk -F'\t' '$1 != "(total)" { s += $2 } END { print s }' <<<"$sizes")
check "the program's text is padded between its modules: $padding" test "$padding" -gt 0
check_eq "modules' text + startup text + alignment padding = the program's text" \
  "$program_text" "$((modules_text + startup + padding))"
check_eq "size: the lines by retained, largest first, in a stable order" \
  "$(grep -v '^(total)' <<<"$sizes" | sort -t$'\t' -k5,5nr -s)" "$(grep -v '^(total)' <<<"$sizes")"
check_eq "size: the total line is the sum of the modules'" \
  "$(awk -F'\t' '$1 != "(total)" { t += $2; d += $3; b += $4 } END { printf "(total)\t%d\t%d\t%d\t%d", t, d, b, t + d + b }' <<<"$sizes")" \
  "$(tail -1 <<<"$sizes")"
check "size: B has bss" test "$(awk -F'\t' '$1 == "B" { print $4 }' <<<"$sizes")" -ge 40

# --- json: format 4, each module's size, what it retains and its dominator.
query_in app json Main
check_eq "json: format" 4 "$(jq .format <<<"$out")"
check_eq "json's sizes are size's" "$(grep -v '^(total)' <<<"$sizes" | sort)" \
  "$(jq -r '.modules[] | [.name, .size.text, .size.data, .size.bss, .retained] | @tsv' <<<"$out" | sort)"
# What each module retains: the bytes of the modules that nothing reaches
# from the roots once it is gone, by a walk that leaves it out.
retained=$(jq -r '
  (.modules | map({(.name): .}) | add) as $m
  | def reach($gone): [foreach (range(0; 32)) as $i ([.[] | select(. != $gone)];
        (. + [.[] as $n | $m[$n].imports[].name | select(. != $gone and $m[.] != null)]) | unique;
        .)] | last;
  ($m | to_entries | map(.value.size | .text + .data + .bss) | add) as $all
  | .modules[] | .name as $n
  | (["SystemRTS", "Main"] | reach($n)) as $left
  | [$n, .retained, $all - ([$left[] | $m[.].size | .text + .data + .bss] | add // 0)] | @tsv' <<<"$out")
check_eq "each module retains what leaves the program without it" \
  "$(cut -f1,3 <<<"$retained")" "$(cut -f1,2 <<<"$retained")"
check_eq "C retains D; A and B share C and retain themselves" "C D" \
  "$(jq -r '(.modules | map({(.name): (.size | .text + .data + .bss)}) | add) as $s
    | .modules[] | select(.name == "C") | if .retained == $s.C + $s.D then "C D" else .retained end' <<<"$out")"

check_eq "json: the module that immediately dominates each, null for the roots" \
  "A Main,B Main,C Main,D C,Main null,SystemRTS null" \
  "$(jq -r '[.modules[] | "\(.name) \(.dominator)"] | sort | join(",")' <<<"$out")"

# --- shadowed: later object files of a module's name, in search order.
mkdir app/extra
cp app/A.o app/extra/A.o
cp app/C.o app/extra/C.o
cp app/C.o C.o
query_in . shadowed app/Main -indir app/extra
check_eq "shadowed: exit code" 0 "$rc"
check_eq "shadowed: NAME, USED, then each shadowed path" "C	app/C.o	app/extra/C.o	C.o
A	app/A.o	app/extra/A.o" "$out"
query_in . json app/Main -indir app/extra
check_eq "json: shadowed, in search order" '{"A":["app/extra/A.o"],"C":["app/extra/C.o","C.o"]}' \
  "$(jq -cS '[.modules[] | select(.shadowed) | {(.name): .shadowed}] | add' <<<"$out")"
check_eq "json: no shadowed member without such files" '["B","D","Main","SystemRTS"]' \
  "$(jq -c '[.modules[] | select(has("shadowed") | not) | .name] | sort' <<<"$out")"
query_in . order app/Main -indir app/extra
check_eq "the link takes the first" "app/C.o" "$(awk -F'\t' '$1 == "C" { print $2 }' <<<"$out")"
rm C.o

# --- graph: a thousand modules render, SystemRTS drawn once.
"$M2OBJGEN" program big --rts-key "$RTS_KEY" --modules 1000 >/dev/null || fail "m2objgen program"
cp "$M2LIB/SystemRTS.o" big/lib/
big=prog/$(cat big/program.txt)
export QUARVEL_M2LIB=lib/
query_in big json "$big" -indir indir
importers=$(jq '[.modules[] | select(any(.imports[]; .name == "SystemRTS"))] | length' <<<"$out")
modules=$(jq '.modules | length' <<<"$out")
imports=$(jq '[.modules[].imports[]] | length' <<<"$out")
query_in big graph "$big" -indir indir
check_eq "graph: SystemRTS's note" 1 "$(grep -c "SystemRTS.*imported by $importers modules" <<<"$out")"
check_eq "graph: an edge for every import but SystemRTS's" "$((imports - importers))" "$(grep -c -- ' -> ' <<<"$out")"
query_in big graph "$big" -indir indir --all-edges
check_eq "graph --all-edges: an edge for every import" "$imports" "$(grep -c -- ' -> ' <<<"$out")"
query_in big graph --svg "$big" -indir indir -o big.svg
check_eq "graph --svg of 1000 modules: exit code" 0 "$rc"
check_eq "graph --svg: every module a node" "$modules" "$(grep -c '<g id="node' big/big.svg)"

# --around: its centre is drawn with a double border, no other node.
centre=$(sed -n 100p big/order.txt)
query_in big graph "$big" -indir indir --around "$centre"
check_eq "--around marks its centre" "$centre" \
  "$(dot -Tjson <<<"$out" | jq -r '.objects[] | select(.peripheries == "2") | .label | split("\\n")[0]')"

# A graph too large for dot: refused with a pointer to --around, before dot
# runs; the same program with --around renders.
"$M2OBJGEN" program huge --rts-key "$RTS_KEY" --modules 3000 >/dev/null || fail "m2objgen program"
cp "$M2LIB/SystemRTS.o" huge/lib/
huge=prog/$(cat huge/program.txt)
query_in huge graph --svg "$huge" -indir indir -o huge.svg
check_eq "a graph too large for dot: exit code" 2 "$rc"
check_contains "a graph too large for dot: what to do" "$err" "--around NAME"
check "a graph too large for dot: no output" test ! -e huge/huge.svg
query_in huge graph --svg "$huge" -indir indir --around "$(sed -n 10p huge/order.txt)" -o part.svg
check_eq "a part of it renders" 0 "$rc"
e2e_done
