#!/usr/bin/env bash
# quarvel-query on a program with a key mismatch, an import cycle and a
# missing module, read back by the programs that consume its output (jq,
# Graphviz); and the depfile of quarvel driving real ninja and make builds.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
for tool in jq dot ninja make python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# B and C import each other; A was compiled against an older B; P imports
# A and B; Clean imports C and B with their keys; Q imports a module that
# has no object file.
mkdir app
make_module app B 00000000000B --import C:00000000000C --import $RTS --init
make_module app C 00000000000C --import B:00000000000B --import $RTS --init --term
make_module app A 00000000000A --import B:000000000BAD --import $RTS --init
make_module app P 000000000001 --import A:00000000000A --import B:00000000000B --import $RTS --init
make_module app Clean 000000000002 --import C:00000000000C --import B:00000000000B --import $RTS --init
make_module app Q 000000000003 --import Gone:0000000000DD --import A:00000000000A --import $RTS --init

# --- order and objects are the link's order and the link script's objects.
query_in app order P
check_eq "order: exit code" 0 "$rc"
check_eq "order" "SystemRTS	${QUARVEL_LIB}SystemRTS.o	-
C	C.o	init,term
B	B.o	init
A	A.o	init
P	P.o	init" "$out"

quarvel_in app -verbose Clean
check_eq "Clean links" 0 "$rc"
inits=$(printf '%s\n' "$out" | sed -n '/^----- inits -----$/,/^----- terms -----$/p' | sed '1d;$d')
query_in app order Clean
check_eq "the init modules of order are quarvel's init calls" "$inits" \
  "$(printf '%s\n' "$out" | awk -F'\t' '$3 ~ /init/ { print $1 }')"
query_in app objects Clean
script=$(tr ' ' '\n' < "$TDIR/Clean.lnk" | sed -n 's/^INPUT(//; s/)$//; /\.o$/p' | sed 1d)
check_eq "objects are the link script's module objects" "$script" "$out"

# --- json, checked with jq against quarvel's own report.
query_in app json P -o p.json
check_eq "json: exit code" 0 "$rc"
check_eq "json: nothing on standard output with -o" "" "$out"
json=$(cat app/p.json)
check_eq "format and program" "4 P" "$(jq -r '"\(.format) \(.program)"' <<<"$json")"
query_in app order P
check_eq "modules in order" "$(cut -f1 <<<"$out")" "$(jq -r '.modules[].name' <<<"$json")"
check_eq "a module's fields" '{"name":"A","key":"00000000000A","file":"A.o","init":true,"term":false,"enteredFrom":"P","reachedFrom":"P","dominator":"P","imports":[{"name":"B","expected":"000000000BAD","matches":false},{"name":"SystemRTS","expected":"'"$RTS_KEY"'","matches":true}]}' \
  "$(jq -c '.modules[] | select(.name == "A") | del(.size, .retained)' <<<"$json")"
check_eq "mismatches" '[{"module":"B","key":"00000000000B","importer":"A","expected":"000000000BAD"}]' \
  "$(jq -c '.mismatches' <<<"$json")"
quarvel_in app -verbose P
check_contains "quarvel warns of the same cycle" "$out" "Warning MutualImport: C B"
check_contains "quarvel reports the same mismatch" "$out" $'B 00000000000B\n   matching clients:    P\n   mismatching clients: A 000000000BAD'
check_eq "cycles" '[{"importer":"C","module":"B"}]' "$(jq -c '.cycles' <<<"$json")"
check_eq "no module missing" '[]' "$(jq -c '.missing' <<<"$json")"

# R -> X -> Y -> Z, and Z imports X and R again: two cycles with longer
# chains. The link prints each chain (shortened unless -verbose); the JSON
# gives each cycle by its closing import, and its chain follows enteredFrom
# from the importer to the module.
mkdir ring
make_module ring R 0000000000F0 --import X:0000000000F1 --import $RTS --init
make_module ring X 0000000000F1 --import Y:0000000000F2 --import $RTS --init
make_module ring Y 0000000000F2 --import Z:0000000000F3 --import $RTS --init
make_module ring Z 0000000000F3 --import X:0000000000F1 --import R:0000000000F0 --import $RTS --init
quarvel_in ring R
check_eq "the cycles' warnings, shortened, after the program's line" "    R
Warning MutualImport: Z . X
Warning MutualImport: Z .. R" "$(grep -A2 '^    R$' <<<"$out")"
quarvel_in ring -verbose R
warnings=$(grep '^Warning MutualImport:' <<<"$out")
check_eq "the cycles' warnings with -verbose, after the last module listed" \
  "Z"$'\n'"$warnings" "$(grep -m1 -A2 '^Z$' <<<"$out")"
query_in ring json R
check_eq "ring: cycles" '[{"importer":"Z","module":"X"},{"importer":"Z","module":"R"}]' \
  "$(jq -c '.cycles' <<<"$out")"
check_eq "the chains that the JSON gives are the link's" "$warnings" "$(jq -r '
  (.modules | map({(.name): .enteredFrom}) | add) as $from
  | .cycles[] | .module as $m
  | [.importer | recurse(if . == $m then empty else $from[.] end)]
  | "Warning MutualImport: " + join(" ")' <<<"$out")"

# An object directory whose name holds a byte that is no UTF-8 (0xFF): the
# document stays UTF-8 and carries U+FFFD where the byte was.
mkdir -p nonutf8 $'nonutf8/lib\xff'
cp ring/R.o nonutf8/
cp ring/X.o ring/Y.o ring/Z.o $'nonutf8/lib\xff/'
query_in nonutf8 json R -indir $'lib\xff' -o p.json
check_eq "json with a path that is no UTF-8: exit code" 0 "$rc"
check "the document is not UTF-8" iconv -f UTF-8 -t UTF-8 nonutf8/p.json >/dev/null
check_eq "the byte that is no UTF-8 is U+FFFD" $'lib\xef\xbf\xbd/X.o' \
  "$(jq -r '.modules[] | select(.name == "X") | .file' nonutf8/p.json)"

query_in app json Q
check_eq "json with a missing module: exit code" 0 "$rc"
check_eq "missing" '[{"name":"Gone","importers":["Q"]}]' "$(jq -c '.missing' <<<"$out")"

# --- graph: the colours and styles as Graphviz reads them.
query_in app graph P
check_eq "graph: exit code" 0 "$rc"
graph=$(dot -Tjson <<<"$out") || fail "dot does not read the graph"
edge() {  # edge FROM TO: the edge's attributes as Graphviz reads them
  jq -c --arg from "$1" --arg to "$2" '
    (.objects | map({(._gvid | tostring): (.label | split("\\n")[0])}) | add) as $names
    | .edges[] | select($names[(.tail | tostring)] == $from and $names[(.head | tostring)] == $to)
    | {color: .color, style: .style, label: .label}' <<<"$graph"
}
check_eq "a stale import is red with both keys" \
  '{"color":"red","style":null,"label":"expects 000000000BAD\\nis 00000000000B"}' "$(edge A B)"
check_eq "the import that closes the cycle is dashed" '{"color":null,"style":"dashed","label":""}' "$(edge C B)"
check_eq "an ordinary import is plain" '{"color":null,"style":null,"label":""}' "$(edge P A)"
dot -Tsvg <<<"$out" | python3 -c 'import sys, xml.dom.minidom as m; m.parseString(sys.stdin.buffer.read())'
check_eq "dot -Tsvg of the graph is an SVG: status" 0 "$?"

query_in app graph Q
gone=$(dot -Tjson <<<"$out" | jq -c '.objects[] | select(.label | startswith("Gone")) | {style, color}')
check_eq "a missing module is a dashed grey node" '{"style":"dashed","color":"grey"}' "$gone"

query_in app graph P --around A --depth 1
check_eq "graph around A" "A B P SystemRTS" \
  "$(dot -Tjson <<<"$out" | jq -r '[.objects[].label | split("\\n")[0]] | sort | join(" ")')"

query_in app graph --svg P -o p.svg
check_eq "graph --svg: exit code" 0 "$rc"
check "graph --svg -o writes an SVG file" python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); assert d.documentElement.tagName == "svg"' app/p.svg
out=$(cd app && PATH=/nonexistent "$QUARVEL_QUERY" graph --svg P 2>&1)
rc=$?
check_eq "graph --svg without dot: exit code" 2 "$rc"
check_contains "graph --svg without dot names the package" "$out" "graphviz"
# The advice to install Graphviz only where dot is missing: case, PATH,
# what quarvel-query says.
mkdir -p "$WORK/noexec-dot"
printf '#!/bin/sh\n' >"$WORK/noexec-dot/dot"
chmod 0644 "$WORK/noexec-dot/dot"
while IFS='|' read -r name path said; do
  out=$(cd app && PATH=$path "$QUARVEL_QUERY" graph --svg P 2>&1)
  rc=$?
  check_eq "graph --svg, $name: exit code" 2 "$rc"
  check_eq "graph --svg, $name: what it says" "quarvel-query: $said" "$out"
done <<CASES
no dot|/nonexistent|cannot run dot (No such file or directory): install Graphviz, Debian package graphviz
a dot that may not be executed|$WORK/noexec-dot|cannot run dot (Permission denied)
CASES
# What dot says names the user's output, not the files it was handed.
mkdir -p "$WORK/saying-dot"
cat >"$WORK/saying-dot/dot" <<'EOF_DOT'
#!/bin/sh
echo "Error: $2: syntax error in line 1" >&2
echo "Error: could not write $4" >&2
exit 1
EOF_DOT
chmod +x "$WORK/saying-dot/dot"
out=$(cd app && PATH=$WORK/saying-dot:$PATH "$QUARVEL_QUERY" graph --svg P -o said.svg 2>&1)
check_contains "dot's message names the output" "$out" "Error: said.svg: syntax error in line 1"
check_contains "dot's message names the output file it writes" "$out" "could not write said.svg"
check_lacks "dot's message names no temporary file" "$out" "graph-"

# --- rebuild: what to recompile, with exit status 1.
query_in app rebuild P
check_eq "rebuild: exit code" 1 "$rc"
check_eq "rebuild" "A" "$out"
query_in app rebuild P --why
check_eq "rebuild --why" "A	compiled against B 000000000BAD, which is now 00000000000B" "$out"
query_in app rebuild --all P
check_eq "rebuild --all" "A
P" "$out"
# json holds the same, for the report page: rebuild --why, and the files
# of --files.
query_in app rebuild P --why
why=$out
query_in app rebuild P --files
files=$out
query_in app json P
check_eq "json's rebuild is rebuild --why" "$why" \
  "$(jq -r '.rebuild[] | "\(.module)\t\(.reason)"' <<<"$out")"
check_eq "json's rebuild files are rebuild --files" "$files" "$(jq -r '.rebuild[].file' <<<"$out")"
query_in app rebuild Clean
check_eq "nothing to rebuild: exit code" 0 "$rc"
check_eq "nothing to rebuild" "" "$out"
query_in app rebuild Q
check_eq "rebuild with a missing module: exit code" 2 "$rc"
check_contains "rebuild names the missing module" "$err" "Gone"

# --- rebuild --all --why names each importer after its nearest recompiled
# import, the first in initialisation order among equals. S1 and S2 were
# compiled against an older K; M imports S1; Y1 imports M and S2; Y2
# imports S1; W imports Y1 and Y2. Initialisation order: K, S1, M, S2, Y1,
# Y2, W. Y1 is reached from S2 at once and from S1 through M; W from both
# Y1 and Y2, Y2 being found from S1 before Y1 is from S2.
make_module near K 0000000000E1 --import $RTS --init
make_module near S1 0000000000F1 --import K:0000000000BA --import $RTS --init
make_module near S2 0000000000F2 --import K:0000000000BA --import $RTS --init
make_module near M 0000000000F3 --import S1:0000000000F1 --import $RTS --init
make_module near Y1 0000000000F4 --import M:0000000000F3 --import S2:0000000000F2 --import $RTS
make_module near Y2 0000000000F5 --import S1:0000000000F1 --import $RTS
make_module near W 0000000000F6 --import Y1:0000000000F4 --import Y2:0000000000F5 --import $RTS
query_in near rebuild --all --why W
check_eq "rebuild --all --why: exit code" 1 "$rc"
check_eq "rebuild --all --why names the nearest recompiled import" "S1	compiled against K 0000000000BA, which is now 0000000000E1
M	imports S1, which is recompiled
S2	compiled against K 0000000000BA, which is now 0000000000E1
Y1	imports S2, which is recompiled
Y2	imports S1, which is recompiled
W	imports Y1, which is recompiled" "$out"

# --- bad input: a file that is no object, a malformed object, a bad command line.
printf 'not an object file' > app/Junk.o
head -c 100 app/A.o > app/Cut.o
for bad in Junk Cut; do
  make_module app "Uses$bad" 000000000004 --import "$bad:000000000005" --import $RTS
  quarvel_in app "Uses$bad"
  quarvel_note=$(grep -v '^Assertion\|OpenElf\|^ *$' <<<"$err" | head -1)
  [[ -n $quarvel_note ]] || fail "$bad: quarvel names the file and the fault"
  query_in app json "Uses$bad" -o bad.json
  check_eq "$bad: exit code" 2 "$rc"
  check_contains "$bad: the same refusal as quarvel's" "$err" "$quarvel_note"
  check_eq "$bad: no output file, whole or partial" "" "$(ls app | grep 'bad\.json')"
done

# An object without a SHT_NOBITS Mod2Key section: quarvel-query names the
# file once; one whose Mod2Key is PROGBITS is told so by both programs, and
# quarvel's stop stays that of no section.
mkdir keyless
printf '.text\nnop\n' >keyless/NoKey.s
"$PPC_AS" -o keyless/NoKey.o keyless/NoKey.s || fail "assembling NoKey"
make_module keyless Typed 000000000007 --progbits-key --import $RTS
for bad in NoKey Typed; do
  query_in keyless order "$bad"
  check_eq "$bad: exit code" 2 "$rc"
  check_eq "$bad: the file named once in: $err" 1 "$(grep -o "$bad\.o" <<<"$err" | wc -l)"
done
check_contains "a PROGBITS Mod2Key: quarvel-query" "$err" "of type SHT_PROGBITS"
quarvel_in keyless Typed
check_contains "a PROGBITS Mod2Key: quarvel's stop" "$err" 'Typed.o -> No section "Mod2Key"'
check_contains "a PROGBITS Mod2Key: quarvel's note" "$err" "Typed.o: its Mod2Key section is of type SHT_PROGBITS"

# A bad line and the word it names (none when no command is given).
while IFS='|' read -r word line; do
  # shellcheck disable=SC2086
  query_in app $line
  check_eq "bad line '$line': exit code" 2 "$rc"
  check_contains "bad line '$line' names the word" "$err" "quarvel-query: ${word:+'$word'}"
done <<'LINES'
|
link|link P
order|order
extra|order P extra
--svg|order P --svg
x|graph P --depth x
--depth|graph P --depth 2
--depth=0|graph --depth=0 P --svg
LINES
# An -indir that names no directory: the warning of quarvel, and the query
# goes on; none for one that does.
query_in app order Clean -indir nowhere
check_eq "-indir nowhere: exit code" 0 "$rc"
mkdir linked
QUARVEL_TOOLPREFIX=$NOOP_TOOLS quarvel_in app Clean -indir nowhere -outdir "$WORK/linked"
warning=$(grep '^Warning: the object directory' <<<"$err")
check "quarvel warns about -indir nowhere: $err" test -n "$warning"
query_in app order Clean -indir nowhere
check_eq "-indir nowhere: the warning of quarvel" "$warning" "$err"
query_in app order Clean -indir .
check_eq "-indir naming a directory: no warning" "" "$err"
query_in app --help
check_eq "--help: exit code" 0 "$rc"
check_contains "--help lists the commands" "$out" "rebuild"
quarvel_in app --version
version=$(sed -n 's/^quarvel \([^ ,]*\),.*/\1/p' <<<"$out")
for word in --version -V; do
  query_in app order "$word" P
  check_eq "$word: exit code" 0 "$rc"
  check_eq "$word: the program and quarvel's version first" "quarvel-query $version," \
    "$(cut -d' ' -f1-2 <<<"$out")"
done

# --- The depfile of quarvel in a real ninja build and a real make build.
mkdir app/out
cat > app/build.ninja <<NINJA
rule link
  command = QUARVEL_DEPFILE=\$out.d $QUARVEL -outdir out Clean > link.log
  depfile = \$out.d
  deps = gcc
build out/Clean: link
NINJA
(cd app && ninja >/dev/null) || fail "ninja links"
check "ninja made the program" test -x app/out/Clean
check_eq "ninja: nothing to do after the link" "ninja: no work to do." "$(cd app && ninja)"
touch -d '1 hour ago' app/out/Clean
touch app/C.o
check_contains "ninja relinks after an object changed" "$(cd app && ninja)" "[1/1]"
check_eq "ninja: nothing to do again" "ninja: no work to do." "$(cd app && ninja)"

rm -rf app/out/*
printf 'out/Clean:\n\tQUARVEL_DEPFILE=out/Clean.d %s -outdir out Clean > link.log\n-include out/Clean.d\n' \
  "$QUARVEL" > app/Makefile
(cd app && make -s) || fail "make links"
check "the depfile has an empty rule for each object" grep -q '^C.o:$' app/out/Clean.d
check "make: up to date after the link" in_dir app make -q out/Clean
touch -d '1 hour ago' app/out/Clean
touch app/B.o
in_dir app make -q out/Clean
check "make: out of date after an object changed" test $? -ne 0
(cd app && make -s) || fail "make relinks"
check "make: up to date after the relink" in_dir app make -q out/Clean
mv app/C.o app/C.o.kept
(cd app && make -q out/Clean)
check_eq "a deleted object makes the program out of date, not make fail" 1 "$?"
mv app/C.o.kept app/C.o

# --- Names in the depfile. Objects in a directory whose name holds every
# character that make and ninja both read are linked by both, relinked
# when one changes, and a deleted one makes the program out of date; a
# name that either would misread stops the link, naming it and the character.
odd='a b#1:2$3(4)5~6!7@8{9,0}+é\z'
mkdir -p "names/$odd" names/out
cp app/B.o app/C.o "names/$odd/"
cp app/Clean.o names/
printf '#!/bin/sh\nexec %q -outdir out Clean -indir %q > link.log\n' "$QUARVEL" "$odd/" > names/link.sh
chmod +x names/link.sh
printf 'rule link\n  command = QUARVEL_DEPFILE=$out.d ./link.sh\n  depfile = $out.d\n  deps = gcc\nbuild out/Clean: link\n' \
  > names/build.ninja
(cd names && ninja >/dev/null) || fail "ninja links with the odd names"
check_eq "ninja keeps the odd names as opened" "$odd/B.o
$odd/C.o" "$(cd names && ninja -t deps out/Clean | grep -F "$odd" | sed 's/^ *//' | sort)"
touch -d '1 hour ago' names/out/Clean
touch "names/$odd/B.o"
check_contains "ninja relinks after an odd-named object changed" "$(cd names && ninja)" "[1/1]"
mv "names/$odd/B.o" names/B.o.kept
check_contains "ninja: a deleted odd-named object makes the program out of date" \
  "$(cd names && ninja -n)" "[1/1]"
mv names/B.o.kept "names/$odd/B.o"

rm -rf names/out/* names/.ninja_*
printf 'out/Clean:\n\tQUARVEL_DEPFILE=out/Clean.d ./link.sh\n-include out/Clean.d\n' > names/Makefile
(cd names && make -s) || fail "make links with the odd names"
check "make: up to date after the link with the odd names" in_dir names make -q out/Clean
touch -d '1 hour ago' names/out/Clean
touch "names/$odd/C.o"
in_dir names make -q out/Clean
check "make: out of date after an odd-named object changed" test $? -ne 0
(cd names && make -s) || fail "make relinks with the odd names"
mv "names/$odd/C.o" names/C.o.kept
(cd names && make -q out/Clean)
check_eq "make: a deleted odd-named object makes the program out of date" 1 "$?"
mv names/C.o.kept "names/$odd/C.o"

rm -rf names/out/*
for dir in 'p%q' 'x=y' 'a;b' 'a|b' 'd[a]x' 'a*b' 'a?b' "a'b" 'a"b' 'a&b' 'a<b' 'a^b' 'a`b' $'a\tb' '~home'; do
  mkdir "names/$dir"
  cp app/B.o app/C.o "names/$dir/"
  QUARVEL_DEPFILE=out/Clean.d quarvel_in names -outdir out Clean -indir "$dir/"
  check_eq "'$dir': exit code" 5 "$rc"
  check "'$dir': refused before anything is written" test ! -e names/out/Clean_start.asm -a ! -e names/out/Clean
  check_contains "'$dir': the depfile is not written" "$out" "ERROR: Can't Open Output File 'out/Clean.d'!"
  character="the character '${dir:1:1}'"
  [[ $dir == *$'\t'* ]] && character="the character 0x09"
  [[ $dir == '~'* ]] && character="the character '~' at its start"
  check_contains "'$dir': the name and the character" "$err" \
    "out/Clean.d: '$dir/B.o' cannot be named in a make rule: $character"
done

QUARVEL_DEPFILE=$WORK/no/such/dir/Clean.d quarvel_in app -outdir out Clean
check_eq "a depfile that cannot be written fails the run" 5 "$rc"
check_contains "and names it" "$out" "ERROR: Can't Open Output File '$WORK/no/such/dir/Clean.d'!"

e2e_done
