#!/usr/bin/env bash
# quarvel-query why: the shortest chain of imports that brings a module into
# a program, and with --all one through each of its importers; a name that
# is no module of the program, and a missing module, offer the object files
# whose names are near it.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

# A diamond: Main imports B and C, both import D, D imports E.
make_module diamond Main 000000000001 --import B:000000000002 --import C:000000000003 \
  --import $RTS --init
make_module diamond B 000000000002 --import D:000000000004 --import $RTS --init
make_module diamond C 000000000003 --import D:000000000004 --import $RTS --init
make_module diamond D 000000000004 --import E:000000000005 --import $RTS --init
make_module diamond E 000000000005 --import $RTS --init

# A longer program: Main -> P1 -> ... -> P5 -> Far, and a shortcut
# Main -> Q -> Far that is the shortest; Far imports Back, which imports Far
# again (a cycle through Far); SystemRTS is imported by every module.
make_module long Main 000000000011 --import P1:000000000021 --import Q:000000000031 \
  --import $RTS --init
for i in 1 2 3 4; do
  make_module long P$i 00000000002$i --import P$((i + 1)):00000000002$((i + 1)) --import $RTS --init
done
make_module long P5 000000000025 --import Far:000000000041 --import $RTS --init
make_module long Q 000000000031 --import Far:000000000041 --import $RTS --init
make_module long Far 000000000041 --import Back:000000000042 --import $RTS --init
make_module long Back 000000000042 --import Far:000000000041 --import $RTS --init

while IFS='|' read -r dir args expected; do
  # shellcheck disable=SC2086
  query_in $dir why $args
  check_eq "why $args in $dir: exit code" 0 "$rc"
  check_eq "why $args in $dir" "$(printf '%b' "$expected")" "$out"
done <<'CASES'
diamond|Main E|Main -> B -> D -> E
diamond|Main D --all|Main -> B -> D\nMain -> C -> D
diamond|--all Main E|Main -> B -> D -> E
diamond|Main Main|Main
diamond|Main Main --all|Main
diamond|Main SystemRTS|Main -> SystemRTS
long|Main Far|Main -> Q -> Far
long|Main Back|Main -> Q -> Far -> Back
long|Main Far --all|Main -> Q -> Far\nMain -> P1 -> P2 -> P3 -> P4 -> P5 -> Far
long|Main SystemRTS --all|Main -> SystemRTS\nMain -> P1 -> SystemRTS\nMain -> Q -> SystemRTS\nMain -> P1 -> P2 -> SystemRTS\nMain -> Q -> Far -> SystemRTS\nMain -> P1 -> P2 -> P3 -> SystemRTS\nMain -> Q -> Far -> Back -> SystemRTS\nMain -> P1 -> P2 -> P3 -> P4 -> SystemRTS\nMain -> P1 -> P2 -> P3 -> P4 -> P5 -> SystemRTS
CASES

# json gives each module the importer its chain comes through: followed
# back, it is why's chain for every module of both programs.
for dir in diamond long; do
  query_in $dir json Main
  json=$out
  while read -r module; do
    query_in $dir why Main "$module"
    check_eq "json's reachedFrom in $dir is why's chain to $module" "$out" \
      "$(jq -r --arg m "$module" '(.modules | map({(.name): .reachedFrom}) | add) as $from
        | [$m | recurse($from[.] // empty)] | reverse | join(" -> ")' <<<"$json")"
  done < <(jq -r '.modules[].name' <<<"$json")
done

query_in long why Main Far -o chain.txt
check_eq "why -o: nothing on standard output" "" "$out"
check_eq "why -o: the chain in the file" "Main -> Q -> Far" "$(cat long/chain.txt)"

# A name near a module's object file, and one near nothing.
query_in diamond why Main d
check_eq "why of a module not in the program: exit code" 2 "$rc"
check_eq "why of a module not in the program: the name and the nearest object file" \
  "quarvel-query: why d: no such module in the program; did you mean D (D.o)?" "$err"
query_in diamond why Main Nowhere
check_eq "why of a name near nothing" "quarvel-query: why Nowhere: no such module in the program" \
  "$err"
query_in long graph --around Bak Main
check_eq "--around a name not in the program: exit code" 2 "$rc"
check_eq "--around a name not in the program: the nearest object file" \
  "quarvel-query: --around Bak: no such module in the program; did you mean Back (Back.o)?" "$err"

# Counter is imported as Countr; Counter.o is in the program's directory and
# in the library too, where the search would not take it; Conter.o is there.
make_module prog Counter 000000000051 --import $RTS --init
make_module prog Main 000000000052 --import Countr:000000000051 --import $RTS --init
make_module lib Conter 000000000053 --import $RTS --init
make_module lib Counter 000000000054 --import $RTS --init
cp "$M2LIB/SystemRTS.o" lib/
QUARVEL_M2LIB=$WORK/lib query_in . order prog/Main
check_eq "a missing module: exit code" 2 "$rc"
check_eq "a missing module: its nearest object files, then the directories searched" \
  "quarvel-query: no object file Countr.o (imported by Main); did you mean Counter (prog/Counter.o) or Conter ($WORK/lib/Conter.o)?
quarvel-query: the object directories searched, in order:
  prog/  (the program module's directory)
  $WORK/lib/  (\"M2Lv3:\", set by QUARVEL_M2LIB)
  ./  (the current directory)" "$err"

e2e_done
