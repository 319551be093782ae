#!/usr/bin/env bash
# Hints on the error output, after everything the run itself writes there:
# the word at fault and where the options are told, where a missing module
# was looked for and the object files near its name, an object directory
# that does not exist, an object file that holds another module. Standard
# output and the exit code stay as they are without them.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
make_module app/sub Main 0000000000F1 --import Gone:0000000000F2 --import $RTS --init

# The last lines of the error output, after the assertion box, but for the
# line that names the bits of the status (checked where it matters).
after_box() { sed -n '/^Assertion /,$p' <<<"$err" | sed '1,2d' | grep -v '^ErrStatus '; }

# A bad line: the word at fault (a missing item by its name), then where the
# options are told.
while IFS='|' read -r word line; do
  # shellcheck disable=SC2086
  quarvel_in app $line
  check_eq "bad line '$line': exit code" 5 "$rc"
  hints=$(after_box)
  check_contains "bad line '$line': the first hint names the word" "$(head -n 1 <<<"$hints")" \
    "'$word'"
  check_eq "bad line '$line': then the options" \
    "Run 'quarvel --help' for the options, or see quarvel(1)." "$(sed 1d <<<"$hints")"
  check_eq "bad line '$line': the status's bit named after the box" \
    "ErrStatus 1000: Invalid Args (bit 12)" "$(sed -n '/^Assertion /,$p' <<<"$err" | sed -n 3p)"
done <<'LINES'
-infil|
-indir|Main -indir a -indir b
-INDIR=b|Main -indir=a -INDIR=b
Other|Main Other
x|Main -stack x
LINES

# A program path refused by the name rules: the stop stays; the hint names
# the directory at fault and the rule it breaks, as quarvel-query does, and
# the way round it that the hint gives links the program.
long=$(printf 'd%.0s' {1..33})
outside="a character outside ASCII; a path here may hold only"
while IFS='|' read -r dir rule; do
  dir=${dir/@33/$long}
  make_module "refused/$dir" Main 0000000000E1 --import $RTS --init
  quarvel_in refused "$dir/Main"
  check_eq "program in '$dir': exit code" 20 "$rc"
  check_contains "program in '$dir': the stop" "$err" "Bad CLI arg for Module name"
  reason=$(after_box | head -n 1)
  expected="'$dir/Main' names no module: the directory '$dir' $rule"
  check_eq "program in '$dir': the part at fault and the rule" \
    "$expected" "${reason:0:${#expected}}"
  way=$(after_box | sed -n 2p)
  way=${way#Instead, }
  query_in refused order "$dir/Main"
  check_eq "program in '$dir': quarvel-query's reason and way round are quarvel's" \
    "quarvel-query: ${reason%.}"$'\n'"quarvel-query: ${way%.}" "$err"
  rm -f refused/Main
  if [[ $dir == *'"'* ]]; then
    check_eq "program in '$dir': the way round is cd alone" \
      "cd into the directory and name the module alone (Main); a directory with a double quote cannot stand in the link script." \
      "$way"
    quarvel_in "refused/$dir" Main
    program=refused/$dir/Main
  else
    words=$(sed -n 's/^use -indir for the directory and name the module alone (\(.*\)), or cd into the directory first\.$/\1/p' <<<"$way")
    eval "words=($words)"
    quarvel_in refused "${words[@]}"
    program=refused/Main
  fi
  check_eq "program in '$dir': the way round links it ($way)" 0 "$rc"
  check_eq "program in '$dir': that program" "init Main" "$(run_ppc "$program")"
done <<'CASES'
prøg|holds 'ø', a character outside ASCII
@33|is 33 characters long; it may have at most 32
a'b|holds "'"
a"b|holds '"'
a(b|holds '('
a)b|holds ')'
a*b|holds '*'
a=b|holds '='
a,b|holds ','
a#b|holds '#'
a%b|holds '%'
a~b|holds '~'
a;b|holds ';'
CASES
QUARVEL_M2LIB=$M2LIB quarvel_in app sub/Main -indir inc
check_eq "a missing module: exit code" 5 "$rc"
check_eq "a missing module: standard output as without the hints" \
  "$BANNER"$'\n\n\n    Main\nERROR: Can\'t Open Obj File \'Gone.o\'!\nQuarvel done ErrStatus: 0001' "$out"
check_eq "a missing module: its importer and the directories searched, with their origins" \
  "Warning: the object directory inc/ (-indir) does not exist
Gone.o, imported by Main, is in none of the object directories:
  sub/  (the program module's directory)
  inc/  (-indir)
  ${M2LIB%/}/  (\"M2Lv3:\", set by QUARVEL_M2LIB)
  ./  (the current directory)" "$(after_box)"
check_contains "a missing module: the status's bit named" "$err" \
  "ErrStatus 0001: Can't Open Obj File (bit 0)"

# Counter imported as Countr: the object files near the name, the one the
# search would take of a name in two directories, after the directories.
make_module near/prog Counter 0000000000F5 --import $RTS --init
make_module near/prog Main 0000000000F6 --import Countr:0000000000F5 --import $RTS --init
make_module near/lib Conter 0000000000F7 --import $RTS --init
make_module near/lib Counter 0000000000F8 --import $RTS --init
cp "$M2LIB/SystemRTS.o" near/lib/
QUARVEL_M2LIB=$WORK/near/lib quarvel_in near prog/Main
check_eq "a module near others: exit code" 5 "$rc"
check_contains "a module near others: the specified line stays" "$out" \
  "ERROR: Can't Open Obj File 'Countr.o'!"
check_eq "a module near others: the nearest object files after the directories searched" \
  "  ./  (the current directory)
Countr: did you mean Counter (prog/Counter.o) or Conter ($WORK/near/lib/Conter.o)?" \
  "$(tail -n 2 <<<"$err")"
check_lacks "a module near others: nothing of it on standard output" "$out" "did you mean"

unset QUARVEL_M2LIB
quarvel_in app sub/Main
check_contains "the default library is named as such" "$err" \
  "(\"M2Lv3:\", the library beside the program)"
QUARVEL_M2LIB=$WORK/no-lib quarvel_in app sub/Main
check_contains "a library that does not exist" "$err" \
  "Warning: the object directory $WORK/no-lib/ (\"M2Lv3:\", set by QUARVEL_M2LIB) does not exist"

make_module app/copy Real 0000000000F3 --import $RTS --init
mv app/copy/Real.o app/copy/Copy.o
quarvel_in app/copy Copy
check_contains "a file holding another module: the run goes on as it does" "$out" "Quarvel done"
check_contains "a file holding another module is named with both names" "$err" \
  "Warning: Copy.o holds the module Real (its own key symbol), not Copy; the link uses Copy.o"

# After a key mismatch: each importer to recompile with its object file and
# both keys, five at most, then how many more and the query that lists them
# all, which runs as pasted (the directory's blank quoted).
make_module 'stale/my lib' Counter 0C0000000002 --import $RTS --init
imports=()
for i in 1 2 3 4 5 6 7; do
  make_module stale/prog "M$i" "0A000000000$i" --import Counter:0C0000000001 --import $RTS
  imports+=(--import "M$i:0A000000000$i")
done
make_module stale/prog Main 0D0000000001 "${imports[@]}" --import $RTS --init
quarvel_in stale prog/Main -indir 'my lib/'
check_eq "a key mismatch: exit code" 5 "$rc"
check_contains "a key mismatch: the status's bit named" "$err" "ErrStatus 0020: Key Mismatch (bit 5)"
check_eq "a key mismatch: the first five importers, then how many more and the query" \
  "$(printf 'recompile M%s (prog/M%s.o): compiled against Counter 0C0000000001, which is now 0C0000000002\n' \
    1 1 2 2 3 3 4 4 5 5)
and 2 more
Every module to recompile, imports first: quarvel-query rebuild prog/Main -indir 'my lib/'" \
  "$(sed -n '/^recompile /,$p' <<<"$err")"
eval "words=(${err##*: quarvel-query })"
query_in stale "${words[@]}"
check_eq "a key mismatch: the query as pasted lists every importer" "$(printf 'M%s\n' 1 2 3 4 5 6 7)" \
  "$out"

# An object file that hides one of its name in a later object directory:
# a warning line each, five at most, then where all of them are listed.
imports=()
for i in 1 2 3 4 5 6; do
  make_module hiding/obj "D$i" "0B000000000$i" --import $RTS --init
  mkdir -p hiding/lib && cp "hiding/obj/D$i.o" hiding/lib/
  imports+=(--import "D$i:0B000000000$i")
done
make_module hiding/obj Main 0B00000000F0 "${imports[@]}" --import $RTS --init
quarvel_in hiding obj/Main -indir lib/
check_eq "shadowed files: the link goes on" 0 "$rc"
check_eq "shadowed files: five lines, then how many more and where all are" \
  "$(printf 'Warning: obj/D%s.o hides lib/D%s.o\n' 1 1 2 2 3 3 4 4 5 5)
Warning: and 1 more, all of them listed by quarvel-query shadowed obj/Main -indir lib/" \
  "$(grep '^Warning: ' <<<"$err")"
eval "words=(${err##*listed by quarvel-query })"
query_in hiding "${words[@]}"
check_eq "shadowed files: the query as pasted lists all six" 6 "$(wc -l <<<"$out")"

# A cycle: the line after the warning says which initialisation runs
# first, as the linked program shows, and why.
while IFS='|' read -r chain through; do
  read -r -a names <<<"$chain"
  rm -rf cycle
  last=$((${#names[@]} - 1))
  for ((i = 0; i <= last; i++)); do
    next=${names[$(((i + 1) % (last + 1)))]}
    make_module cycle "${names[i]}" "0C00000000A$i" --import "$next:0C00000000A$(((i + 1) % (last + 1)))" \
      --import $RTS --init
  done
  make_module cycle Main 0C00000000B0 --import "${names[0]}:0C00000000A0" --import $RTS --init
  quarvel_in cycle Main
  check_eq "cycle $chain: the link goes on" 0 "$rc"
  first=${names[last]} entered=${names[0]}
  check_contains "cycle $chain: which runs first and why" "$err" \
    "$first's initialisation runs before $entered's, although $first imports $entered: the link reached $entered first, and $entered imports $first$through, so its initialisation waits for $first's"
  check_eq "cycle $chain: as the program runs them" "init $first" "$(run_ppc cycle/Main | head -n 1)"
done <<'CYCLES'
Editor Undo|
Editor Undo Search| through 1 other module
Editor Undo Search Regex| through 2 others
CYCLES

make_module app/ok Fine 0000000000F4 --import $RTS --init
quarvel_in app/ok Fine
check_eq "a clean link: exit code" 0 "$rc"
for hint in "Warning: the object" "none of the object directories" "holds the module" \
  "did you mean" "recompile" "hides" "initialisation runs" "ErrStatus"; do
  check_lacks "a clean link gives no hint" "$err" "$hint"
done
e2e_done
