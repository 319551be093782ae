#!/usr/bin/env bash
# quarvel-query report: the page of a program with a key mismatch, an import
# cycle, a missing module and a shadowed object file, in a directory whose
# name is markup, opened from file:// by headless Chromium without a network
# (report_browser.py), against what json, why and rebuild --why answer.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
for tool in jq chromium chromedriver; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh --for-tests)"
done
# Debian's python3 with its python3-selenium, also when another python3
# comes first on PATH.
python=python3
$python -c 'import selenium' 2>/dev/null || python=/usr/bin/python3
$python -c 'import selenium' 2>/dev/null || fail "selenium is not installed (python3-selenium)"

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

# No network: a network namespace of its own with only the loopback up,
# over which chromedriver and Chromium talk, where it may be made; the
# browser's own options keep it from looking up any name too.
network=off
run=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
if ! "${run[@]}" true 2>/dev/null; then
  echo "report_test: no network namespace here; the browser's options alone keep it offline" >&2
  network=flags
  run=()
fi
jq -n --argjson json "$json" --argjson why "$why_lines" --arg rebuild "$rebuild" \
  --arg network "$network" '{json: $json, why: $why, rebuild: $rebuild, network: $network}' \
  >expected.json || fail "making expected.json"

# The screenshots stay in the build tree for a person to look at.
shots=$QUARVEL_BUILD/tests/report-screenshots
mkdir -p "$shots"
HOME=$WORK ${run[@]+"${run[@]}"} timeout 600 "$python" "$QUARVEL_SRC/tests/e2e/report_browser.py" \
  "$WORK/app/p.html" "$WORK/expected.json" "$shots" >browser.out 2>browser.err
browser_rc=$?
while read -r verdict what; do
  checked "$verdict" "$what"
done <browser.out
check_eq "the browser's checks ran to the end" "0" "$browser_rc" || cat browser.err >&2
check "the screenshots are written ($shots)" test -s "$shots/report.png" -a -s "$shots/report-treemap.png"
e2e_done
