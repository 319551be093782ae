#!/usr/bin/env bash
# quarvel-query diff, size --budget and rebuild --files on programs the real
# assembler made: a saved document against the program as it is now, the
# figures cross-checked by jq against the two json documents, documents of
# every format the json view has had, a budget that a module outgrows, and
# the stale objects that rebuild --files names deleted and made again.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
command -v jq >/dev/null || fail "jq is not installed"

# Main imports A, Search and Debug; Search imports Regex.
make_module old Regex 0000000000E1 --import $RTS --procs 2
make_module old Search 0000000000C1 --import Regex:0000000000E1 --import $RTS --init --procs 3
make_module old A 00000000000A --import $RTS --procs 1
make_module old Debug 0000000000D1 --import $RTS
make_module old Main 000000000001 --import A:00000000000A --import Search:0000000000C1 \
  --import Debug:0000000000D1 --import $RTS --init
query_in old json Main -o ../old.json
expect_eq "json of the old program" 0 "$rc"

# The new program: A is gone, Spell comes in with a lot of text, Regex was
# compiled again with another key while Search was not, and a second Debug.o
# in lib/ is hidden by the program's own.
cp -r old new
rm new/A.o
make_module new Spell 0000000000B1 --import $RTS --procs 40
make_module new Regex 0000000000E2 --import $RTS --procs 3
make_module new Main 000000000001 --import Spell:0000000000B1 --import Search:0000000000C1 \
  --import Debug:0000000000D1 --import $RTS --init
make_module lib Debug 0000000000D1 --import $RTS
query_in new json -indir ../lib Main -o ../new.json
expect_eq "json of the new program" 0 "$rc"

# --- text: one line a change, the largest retained change first.
query_in . diff -indir lib old.json new/Main
check_eq "diff: exit status" 0 "$rc"
check_eq "diff: nothing on standard error" "" "$err"
text=$out
# Spell and Main gain as much, Spell with bytes of its own; A, Regex and
# Search change by 4, the first two in their own bytes; then by name.
check_eq "diff: the kinds of lines, in order" \
  "added Spell|Main:|removed A|Regex:|Search:|(total):|key Regex:|new mismatch:|new shadowed:" \
  "$(cut -d' ' -f1-2 <<<"$text" | sed -E 's/^([^ ]+:) .*/\1/' | paste -sd'|')"
spell=$(jq '.modules[] | select(.name == "Spell") | .retained' new.json)
check_contains "diff: Spell added with what it retains" "$text" \
  "added Spell (new/Spell.o): retained $(printf "%'d" "$spell"),"
check_contains "diff: the key that changed and who disagrees" "$text" \
  "key Regex: 0000000000E1 -> 0000000000E2, now stale in Search"
check_contains "diff: the new stale import" "$text" \
  "new mismatch: Search expects Regex 0000000000E1, which is 0000000000E2"
check_contains "diff: the new shadowed file" "$text" "new shadowed: new/Debug.o hides lib/Debug.o"

# A saved document is known by its text as well as by its name.
cp old.json saved
query_in . diff -indir lib saved new/Main
check_eq "diff of a document named without .json" "0|$text" "$rc|$out"

# --- json: every figure is what jq works out from the two documents.
query_in . diff --json -indir lib old.json new/Main
expect_eq "diff --json: exit status" 0 "$rc"
printf '%s\n' "$out" >diff.json
check_eq "diff --json: the generator" "\"quarvel-query $(jq -r .generator new.json | cut -d' ' -f2)\"" \
  "$(jq .generator diff.json)"
# name -> the sizes a module has in a document, with its retained bytes.
costs='.modules | map({(.name): (.size + {retained})}) | add'
expected=$(jq -n --slurpfile o old.json --slurpfile n new.json "
  (\$o[0] | $costs) as \$a | (\$n[0] | $costs) as \$b
  | [(\$a + \$b) | keys[] as \$m
     | {name: \$m, change: (if \$a[\$m] == null then \"added\" elif \$b[\$m] == null then \"removed\" else \"changed\" end),
        delta: ([\"retained\", \"text\", \"data\", \"bss\"] | map({(.): ((\$b[\$m][.] // 0) - (\$a[\$m][.] // 0))}) | add)}
     | select(.change != \"changed\" or (.delta | any(. != 0)))]
  | sort_by(.name)")
check_eq "diff --json: the modules and their deltas" "$expected" \
  "$(jq '[.modules[] | {name, change, delta}] | sort_by(.name)' diff.json)"
check_eq "diff --json: sorted by the retained delta, the largest first" \
  "$(jq '[.modules[].delta.retained | fabs]' diff.json)" \
  "$(jq '[.modules[].delta.retained | fabs] | sort | reverse' diff.json)"
check_eq "diff --json: the total delta" \
  "$(jq -n --slurpfile o old.json --slurpfile n new.json \
      '[$n[0], $o[0]] | map([.modules[].size | .text + .data + .bss] | add) | .[0] - .[1]')" \
  "$(jq .total.delta.retained diff.json)"
check_eq "diff --json: keys and mismatches" \
  '[{"module":"Regex","old":"0000000000E1","new":"0000000000E2","disagreeing":["Search"]}] 1 0' \
  "$(jq -c .keys diff.json) $(jq '.mismatches.new | length' diff.json) $(jq '.mismatches.gone | length' diff.json)"

# --- the other way round, both programs found now, sorted by name.
query_in . diff --sort name -indir lib new/Main old/Main
check_eq "diff of two programs: exit status" 0 "$rc"
check_contains "diff NEW OLD: Spell is removed" "$out" "removed Spell (new/Spell.o)"
check_contains "diff NEW OLD: A is added" "$out" "added A (old/A.o)"
check_contains "diff NEW OLD: the stale import is gone" "$out" "gone mismatch: Search expects Regex"
check_eq "diff --sort name: the modules by name" "A Main Regex Search Spell" \
  "$(sed -n '/^(total)/q; s/^\(added \|removed \)\?\([A-Za-z]*\).*/\2/p' <<<"$out" | paste -sd' ')"
query_in . diff -indir lib new/Main new/Main
check_eq "diff of a program with itself: exit status and standard error" "0|" "$rc|$err"
check_eq "diff of a program with itself: only the total" "(total): retained" "$(cut -c1-17 <<<"$out")"
check_eq "diff of a program with itself: one line" 1 "$(wc -l <<<"$out")"

query_in . diff -indir nowhere old/Main old/Main
check_eq "diff of two programs: an -indir that names no directory is warned about once" 1 \
  "$(grep -c nowhere <<<"$err")"

# --- documents of every format the json view has had read back: format 3
# had no dominator, 2 no sizes, 1 no enteredFrom and each cycle as its
# chain.
jq -c '.format = 3 | del(.generator) | .modules[] |= del(.dominator)' old.json >old-3.json
jq -c '.format = 2 | .modules[] |= del(.size, .retained, .shadowed)' old-3.json >old-2.json
jq -c '.format = 1 | .modules[] |= del(.enteredFrom) | .cycles |= map([.importer, .module])' \
  old-2.json >old-1.json
for format in 3 2 1; do
  query_in . diff -indir lib old-$format.json new.json
  check_eq "format $format: exit status" 0 "$rc"
  check_contains "format $format: the key change" "$out" "key Regex: 0000000000E1 -> 0000000000E2"
  check_contains "format $format: A removed" "$out" "removed A (A.o)"
  if ((format >= 3)); then
    check_contains "format $format: sizes compared" "$out" "Main: retained "
  else
    check_contains "format $format: no sizes to compare" "$out" \
      "(total): no sizes to compare, a document of format $format holds none"
  fi
done

# --- a document that is none: the error names the file and what is wrong.
head -c 100 old.json >cut.json
jq -c '.format = 9' old.json >future.json
jq -c '.modules[1].size.text = "big"' old.json >typed.json
while IFS='|' read -r file message; do
  query_in . diff "$file" new.json
  check_eq "diff $file: exit status" 2 "$rc"
  check_eq "diff $file: the message" "quarvel-query: $file: $message" "$err"
done <<'CASES'
cut.json|no JSON at byte 100
future.json|format 9, which this quarvel-query does not read (it reads 1 to 4)
typed.json|member modules[1].size.text is not a whole number of 0 or more
absent.json|No such file or directory
CASES

# --- budgets: a module over its budget is told and fails the step.
query_in new size -indir ../lib Main
sizes=$out
retained() { awk -F'\t' -v m="$1" '$1 == m { print $5 }' <<<"$sizes"; }
spell=$(retained Spell) total=$(retained '(total)')
printf '# budgets\nSpell %d\n\n(total)   %d\nRegex 1_000_000\n' $((spell - 7)) $((total + 1)) >budgets
query_in new size -indir ../lib --budget ../budgets Main
check_eq "budget exceeded: exit status" 1 "$rc"
check_eq "budget exceeded: the size view as without it" "$sizes" "$out"
check_eq "budget exceeded: the line" \
  "Spell retains $(printf "%'d" "$spell") bytes, over its budget of $(printf "%'d" $((spell - 7))) by 7" "$err"
printf '(total) %d\n' $((total - 1)) >budgets
query_in new size -indir ../lib --budget ../budgets Main
check_eq "total over budget" "1|(total) retains $(printf "%'d" "$total") bytes, over its budget of $(printf "%'d" $((total - 1))) by 1" \
  "$rc|$err"
printf 'Spell %d\n' "$spell" >budgets
query_in new size -indir ../lib --budget ../budgets Main
check_eq "within budget" "0|" "$rc|$err"
while IFS='|' read -r line message; do
  printf '(total) 1000000\n%s\n' "$line" >budgets
  query_in new size -indir ../lib --budget ../budgets Main
  check_eq "budget line '$line': exit status and message" "2|quarvel-query: ../budgets:2: $message" \
    "$rc|$err"
  check_eq "budget line '$line': no size view" "" "$out"
done <<'CASES'
Spel 100|Spel: no such module in the program; did you mean Spell (Spell.o)?
Spell 10k|'Spell 10k': a budget is a line NAME BYTES, a module (or (total)) and the bytes it may retain
Spell|'Spell': a budget is a line NAME BYTES, a module (or (total)) and the bytes it may retain
(total) 5|(total) has a budget already, on line 1
CASES

# --- rebuild --files: the stale objects, deleted and made again, and the
# next rebuild finds nothing.
query_in new rebuild --files -indir ../lib Main
check_eq "rebuild --files: exit status and files" "1|Search.o" "$rc|$out"
query_in new rebuild --files --all -indir ../lib Main
check_eq "rebuild --files --all: in rebuild order" "Search.o Main.o" "$(paste -sd' ' <<<"$out")"
query_in new rebuild --files --why -indir ../lib Main
check_eq "rebuild --files --why" $'Search.o\tcompiled against Regex 0000000000E1, which is now 0000000000E2' "$out"
query_in new rebuild --files -indir ../lib Main
(cd new && rm -- $out) || fail "cannot delete the files rebuild --files named"
make_module new Search 0000000000C1 --import Regex:0000000000E2 --import $RTS --init --procs 3
query_in new rebuild -indir ../lib Main
check_eq "after the rebuild: nothing stale" "0|" "$rc|$out"

# --- a second user who puts a FIFO where a document or a budget file is
# named: the run refuses it at once instead of waiting for a writer.
if second_user "a FIFO for a document"; then
  mkdir -m 1777 shared
  as_second mkfifo shared/old.json shared/budgets || fail "the second user cannot make FIFOs"
  query_in . diff shared/old.json new.json
  check_eq "a FIFO document: refused" "2" "$rc"
  check_contains "a FIFO document: the message" "$err" "quarvel-query: shared/old.json: "
  query_in new size --budget ../shared/budgets Main
  check_eq "a FIFO budget file: refused" "2" "$rc"
  check_contains "a FIFO budget file: the message" "$err" "quarvel-query: ../shared/budgets: "
fi
e2e_done
