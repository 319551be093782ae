#!/usr/bin/env bash
# quarvel-query report: the page of a program with a key mismatch, an import
# cycle, a missing module and a shadowed object file, in a directory whose
# name is markup, opened from file:// by headless Chromium without a network
# (report_browser.py), against what json, why and rebuild --why answer.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
browser_init

# P imports A, B and Q; B and C import each other; A was compiled against an
# older B; A and Q import Extra, found in a directory whose path holds
# "</script>", the start of a comment and an image tag, so that two chains
# of equal length lead to it; Q imports Gone, which has no object file; a
# copy of C in that directory is shadowed by the program's own.
hostile='extra/</script><!--<img src=x onerror="document.title=1">'
make_module app B 00000000000B --import C:00000000000C --import $RTS --init --procs 3
make_module app C 00000000000C --import B:00000000000B --import $RTS --init --term
make_module app A 00000000000A --import B:000000000BAD --import Extra:0000000000E0 --import $RTS \
  --init --procs 5
make_module app Q 000000000003 --import Gone:0000000000DD --import Extra:0000000000E0 --import $RTS
make_module app P 000000000001 --import A:00000000000A --import B:00000000000B \
  --import Q:000000000003 --import $RTS --init
make_module "$hostile" Extra 0000000000E0 --import $RTS --procs 2
cp app/C.o "$hostile/C.o"

query_in app report P -indir "../$hostile" -o p.html
expect_eq "report: exit code" 0 "$rc"
check_eq "report: nothing on standard output with -o" "" "$out"
check_eq "report: nothing on standard error" "" "$err"
query_in app report P -indir "../$hostile"
check_eq "report without -o writes the page to standard output" "$(cat app/p.html)" "$out"
query_in app json P -indir "../$hostile"
json=$out
check_eq "the json of the page's program has a mismatch, a cycle, a missing module, a shadowed file" \
  "1 1 1 1" "$(jq -r '[(.mismatches, .cycles, .missing | length),
    ([.modules[].shadowed // empty] | add | length)] | join(" ")' <<<"$json")"
check "the data of the page's program holds </script>" grep -qF '</script>' <<<"$json"

# The page's size: the document, a few bytes more for each '<' in it, and
# the fixed part of the code.
html_size=$(stat -c %s app/p.html)
json_size=$(printf '%s\n' "$json" | wc -c)
fixed=$(( html_size - json_size ))
check "the page is the json document and a fixed part under 100 KB ($fixed bytes)" \
  test "$fixed" -gt 0 -a "$fixed" -lt 100000

# What the browser checks against: quarvel-query's own answers. why and
# rebuild refuse a program with a missing module; with a stand-in for Gone
# in the current directory (searched last) they answer, and for the other
# modules as for the program without it: a walk never goes through a
# missing module, and the stand-in has the key that Q expects.
make_module stand-in Gone 0000000000DD --import $RTS
why_lines='{}'
while read -r name; do
  query_in stand-in why ../app/P "$name" -indir "../$hostile"
  expect_eq "why $name: exit code" 0 "$rc"
  why_lines=$(jq -c --arg n "$name" --arg w "$out" '. + {($n): $w}' <<<"$why_lines")
done < <(jq -r '.modules[].name' <<<"$json")
query_in stand-in rebuild --why ../app/P -indir "../$hostile"
expect_eq "rebuild: something to recompile" 1 "$rc"
rebuild=$out$'\n'

jq -n --argjson json "$json" --argjson why "$why_lines" --arg rebuild "$rebuild" \
  --arg network "$network" '{json: $json, why: $why, rebuild: $rebuild, network: $network}' \
  >expected.json || fail "making expected.json"

run_browser report_browser.py "$WORK/app/p.html" "$WORK/expected.json" "$shots"
check "the screenshots are written ($shots)" test -s "$shots/report.png" -a -s "$shots/report-treemap.png"

# The treemap of a program shaped like an editor: AmiEdit imports Editor,
# Commands and Undo; Commands brings in 13 small commands, a chain of 12
# modules and Spell, whose dictionary SpellDict is nearly half the program,
# four levels below the top; libraries in lib/ that many modules use; Undo
# and Editor import each other, and Undo brings in 12 steps of growing
# sizes; Search was compiled against an older Regex; obj/Debug.o shadows
# lib/Debug.o.
editor=$WORK/editor
libs=()
for i in $(seq -w 1 11); do
  make_module "$editor/lib" Lib$i 0000000001$i --import $RTS --procs $((200 * 10#$i))
  libs+=(--import Lib$i:0000000001$i)
done
make_module "$editor/lib" Strings 00000000005A "${libs[@]:0:6}" --import $RTS --procs 5000
make_module "$editor/lib" Lists 00000000005B --import Strings:00000000005A --import $RTS --procs 3000
make_module "$editor/lib" Regex 00000000005C --import Strings:00000000005A --import $RTS --procs 1000
make_module "$editor/lib" Files 00000000005D --import Lists:00000000005B --import $RTS --procs 2000
make_module "$editor/lib" Debug 00000000005E --import $RTS --procs 100
make_module "$editor/obj" Debug 00000000005E --import $RTS --procs 120
common=(--import Strings:00000000005A --import Lists:00000000005B "${libs[@]}" --import $RTS)
make_module "$editor/obj" SpellDict 0000000000D1 --import $RTS --procs 40000
make_module "$editor/obj" Spell 0000000000D2 --import SpellDict:0000000000D1 "${common[@]}" --procs 2000
chain=()
for i in $(seq -w 12 -1 1); do
  next=()
  (( 10#$i < 12 )) && next=(--import Chain$((10#$i + 1)):0000000000$((10#$i + 10)))
  make_module "$editor/obj" Chain$((10#$i)) 0000000000$((10#$i + 9)) "${next[@]}" --import $RTS \
    --procs 150
done
commands=()
for i in $(seq -w 1 13); do
  make_module "$editor/obj" Cmd$i 0000000002$i --import Strings:00000000005A --import $RTS \
    --procs $(( 10#$i % 5 + 1 ))
  commands+=(--import Cmd$i:0000000002$i)
done
make_module "$editor/obj" Search 0000000000E1 --import Regex:0000000BAD5C "${common[@]}" --procs 800
make_module "$editor/obj" Commands 0000000000E2 "${commands[@]}" --import Chain1:000000000010 \
  --import Spell:0000000000D2 --import Search:0000000000E1 --import Files:00000000005D \
  "${common[@]}" --procs 500
steps=()
for i in $(seq -w 1 12); do
  make_module "$editor/obj" UndoStep$i 0000000003$i --import $RTS --procs $(( 10#$i * 10#$i ))
  steps+=(--import UndoStep$i:0000000003$i)
done
make_module "$editor/obj" Undo 0000000000E3 --import Editor:0000000000E4 "${steps[@]}" "${common[@]}" \
  --procs 600
make_module "$editor/obj" Editor 0000000000E4 --import Undo:0000000000E3 --import Debug:00000000005E \
  --import Files:00000000005D "${common[@]}" --procs 10000
make_module "$editor/obj" AmiEdit 0000000000E5 --import Editor:0000000000E4 \
  --import Commands:0000000000E2 --import Undo:0000000000E3 --import $RTS --init
query_in "$editor" report obj/AmiEdit -indir lib/ -o editor.html
expect_eq "report of the editor: exit code" 0 "$rc"
query_in "$editor" json obj/AmiEdit -indir lib/
editor_json=$out
check_eq "the editor has 61 modules, a mismatch, a cycle, a shadowed file and none missing" \
  "61 1 1 1 0" "$(jq -r '[(.modules, .mismatches, .cycles) | length] +
    [([.modules[].shadowed // empty] | add | length), (.missing | length)] | join(" ")' <<<"$editor_json")"
check_eq "SpellDict is four levels down and nearly half of the program" "Spell Commands AmiEdit 4" \
  "$(jq -r '(.modules | map({(.name): .}) | add) as $m | [$m.SpellDict.dominator,
    $m.Spell.dominator, $m.Commands.dominator,
    ($m.SpellDict.retained * 10 / ([.modules[].size | .text + .data + .bss] | add) | floor)]
    | join(" ")' <<<"$editor_json")"
printf '%s\n' "$editor_json" >editor.json
run_browser report_treemap.py "$editor/editor.html" "$WORK/editor.json" "$shots"
e2e_done
