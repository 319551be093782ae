#!/usr/bin/env bash
# quarvel-query report --compare OLD.json: the page of a program made again
# with a module grown, one shrunk, one added, one removed and a key changed,
# against the document its first build saved, in a directory whose name is
# markup. The page holds diff --json's document beside the program's, and
# headless Chromium (report_changes.py) finds its changes view and the
# treemap's colours to be what diff prints.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
browser_init

# Main imports Grow, Shrink, Gone, Same and User; User imports Keyed. Grow
# and Shrink are found in the directory of -indir, whose path holds
# "</script>", the start of a comment and an image tag.
hostile='lib/</script><!--<img src=x onerror="document.title=1">'
indir=(-indir "../$hostile")
make_module "$hostile" Grow 0000000000A1 --import $RTS --procs 4
make_module "$hostile" Shrink 0000000000A2 --import $RTS --procs 30
make_module app Gone 0000000000A3 --import $RTS --procs 2
make_module app Same 0000000000A4 --import $RTS --procs 3
make_module app Keyed 0000000000A5 --import $RTS --procs 2
make_module app User 0000000000A6 --import Keyed:0000000000A5 --import $RTS --procs 1
main() {
  make_module app Main 000000000001 "$@" --import Grow:0000000000A1 --import Shrink:0000000000A2 \
    --import Same:0000000000A4 --import User:0000000000A6 --import $RTS --init
}
main --import Gone:0000000000A3
query_in app json "${indir[@]}" Main -o ../old.json
expect_eq "json of the first build" "0|" "$rc|$err"

# The second build: Grow has more procedures and Shrink fewer, Gone is no
# longer imported and New is, Keyed was compiled again with another key
# while User was not, and a copy of Same in the directory of -indir is
# hidden by the program's own.
make_module "$hostile" Grow 0000000000A1 --import $RTS --procs 40
make_module "$hostile" Shrink 0000000000A2 --import $RTS --procs 6
make_module "$hostile" New 0000000000A7 --import $RTS --procs 9
make_module app Keyed 0000000000B5 --import $RTS --procs 2
rm -- app/Gone.o
main --import New:0000000000A7
cp app/Same.o "$hostile/Same.o"

query_in app report --compare ../old.json "${indir[@]}" Main -o ../page.html
expect_eq "report --compare: exit status" 0 "$rc"
check_eq "report --compare: nothing on standard output or error" "|" "$out|$err"
query_in app diff --json "${indir[@]}" ../old.json Main
expect_eq "diff --json: exit status" 0 "$rc"
printf '%s\n' "$out" >diff.json
query_in app diff "${indir[@]}" ../old.json Main
printf '%s\n' "$out" >diff.txt
check_eq "the diff has a module grown, shrunk, added and removed, a key and a mismatch" \
  "added changed changed removed|Keyed|1" \
  "$(jq -r '[.modules[] | select(.name | IN("Grow", "Shrink", "New", "Gone")) | .change] | sort | join(" ")' diff.json)|$(jq -r '.keys[].module' diff.json)|$(jq '.mismatches.new | length' diff.json)"
check_contains "the diff has a new shadowed file" "$(cat diff.txt)" "new shadowed: "

# The page with --compare is the page without it and one element more,
# right after the program's: the changes, escaped as the program is.
query_in app report "${indir[@]}" Main -o ../plain.html
expect_eq "report: exit status" 0 "$rc"
check "the page is the plain page and the changes element" "$python" - page.html plain.html <<'PY'
import sys
page, plain = (open(f, encoding="utf-8").read() for f in sys.argv[1:3])
start = page.index('<script type="application/json" id="quarvel-changes">')
end = page.index("</script>", start) + len("</script>")
assert page[:start] + page[end:] == plain
assert page[:start].endswith("</script>")
assert "<" not in page[page.index(">", start) + 1:end - len("</script>")]
PY

# A document from before sizes were kept: the page says there are none.
jq -c '.format = 2 | del(.generator) | .modules[] |= del(.size, .retained, .shadowed, .dominator)' \
  old.json >old-2.json
query_in app report --compare ../old-2.json "${indir[@]}" Main -o ../page-2.html
expect_eq "report --compare of a format 2 document: exit status" 0 "$rc"

# A document of 600 modules more, all gone now, and of a missing module
# that 600 of them imported: the page lists the first 500 changes and the
# first 500 importers, and counts the rest.
jq -c '.modules += [range(600) as $i | .modules[0] | .name = "Old\($i)" | .file = "Old\($i).o"]
  | .missing += [{name: "Lost", importers: [range(600) as $i | "Old\($i)"]}]' \
  old.json >many.json
query_in app report --compare ../many.json "${indir[@]}" Main -o ../page-many.html
expect_eq "report --compare of 600 modules more: exit status" 0 "$rc"
query_in app diff --json "${indir[@]}" ../many.json Main
printf '%s\n' "$out" >diff-many.json

# A document that cannot be read: diff's error, exit status 2, and the
# page of -o left as it was.
head -c 100 old.json >cut.json
jq -c '.format = 9' old.json >future.json
cp page.html kept.html
while IFS='|' read -r file message; do
  query_in app report --compare "../$file" "${indir[@]}" Main -o ../kept.html
  check_eq "report --compare $file: exit status and message" "2|quarvel-query: ../$file: $message" \
    "$rc|$err"
  check "report --compare $file: the page of -o is left as it was" cmp -s page.html kept.html
done <<'CASES'
cut.json|no JSON at byte 100
future.json|format 9, which this quarvel-query does not read (it reads 1 to 4)
absent.json|No such file or directory
CASES

# A second user who puts a FIFO where the document is named: refused at
# once instead of waiting for a writer.
if second_user "a FIFO for the compared document"; then
  mkdir -m 1777 shared
  as_second mkfifo shared/old.json || fail "the second user cannot make a FIFO"
  query_in app report --compare ../shared/old.json "${indir[@]}" Main -o ../kept.html
  check_eq "a FIFO document: refused" "2" "$rc"
  check_contains "a FIFO document: the message" "$err" "quarvel-query: ../shared/old.json: "
  check "a FIFO document: the page of -o is left as it was" cmp -s page.html kept.html
fi

run_browser report_changes.py "$WORK/page.html" "$WORK/diff.json" "$WORK/diff.txt" \
  "$WORK/page-2.html" "$WORK/page-many.html" "$WORK/diff-many.json" "$shots"
check "the screenshots are written ($shots)" test -s "$shots/report-changes.png" \
  -a -s "$shots/report-changes-treemap.png"
e2e_done
