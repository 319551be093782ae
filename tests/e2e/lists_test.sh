#!/usr/bin/env bash
# Messages that list modules name the first five and count the rest, so
# that a large program gives short lines; quarvel-query json keeps every
# name.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
command -v jq >/dev/null || fail "jq is not installed"
mkdir -p empty

# seven_modules DIR PREFIX KEY OPTION...: makes PREFIX1 to PREFIX7 in DIR, with
# the keys KEY1 to KEY7 and OPTION..., and sets imports to import them all.
seven_modules() {
  local dir=$1 prefix=$2 key=$3 i
  shift 3
  imports=()
  for i in 1 2 3 4 5 6 7; do
    make_module "$dir" "$prefix$i" "$key$i" "$@"
    imports+=(--import "$prefix$i:$key$i")
  done
}

# Eight modules import the runtime, which no object directory holds.
seven_modules rtsless M 00000000010 --import $RTS --init
make_module rtsless Main 000000000100 "${imports[@]}" --import $RTS --init
QUARVEL_M2LIB=$WORK/empty query_in rtsless order Main
check_eq "eight importers: exit code" 2 "$rc"
check_eq "eight importers: the first five and how many more" \
  "quarvel-query: no object file SystemRTS.o (imported by M1, M2, M3, M4, M5 and 3 more)
quarvel-query: quarvel-query json lists every missing module with all its importers" \
  "$(head -n 2 <<<"$err")"
QUARVEL_M2LIB=$WORK/empty query_in rtsless json Main
check_eq "eight importers: json names them all" "M1 M2 M3 M4 M5 M6 M7 Main" \
  "$(jq -r '.missing[] | select(.name == "SystemRTS") | .importers | sort | join(" ")' <<<"$out")"

# Seven modules without an object file.
imports=()
for i in 1 2 3 4 5 6 7; do imports+=(--import G$i:00000000020$i); done
make_module gaps Main 000000000200 "${imports[@]}" --import $RTS --init
query_in gaps order Main
check_eq "seven missing modules: exit code" 2 "$rc"
check_eq "seven missing modules: five of them and how many more" \
  "quarvel-query: no object file G1.o (imported by Main)
quarvel-query: no object file G2.o (imported by Main)
quarvel-query: no object file G3.o (imported by Main)
quarvel-query: no object file G4.o (imported by Main)
quarvel-query: no object file G5.o (imported by Main)
quarvel-query: and 2 more modules without an object file
quarvel-query: quarvel-query json lists every missing module with all its importers" \
  "$(sed '/the object directories searched/,$d' <<<"$err")"
query_in gaps json Main
check_eq "seven missing modules: json names them all" "G1 G2 G3 G4 G5 G6 G7" \
  "$(jq -r '[.missing[].name] | sort | join(" ")' <<<"$out")"

# Seven modules with a termination body and no initialisation body link,
# with no line that lists them; json shows each with its bodies as they are.
seven_modules odd T 00000000030 --import $RTS --term
make_module odd Main 000000000300 "${imports[@]}" --import $RTS --init
quarvel_in odd Main
check_eq "seven termination bodies: exit code" 0 "$rc"
check_lacks "seven termination bodies: no hint" "$err" "T1, T2"
check_eq "seven termination bodies: all terminated" \
  "init Main$(printf '\nterm T%s' 7 6 5 4 3 2 1)" "$(run_ppc odd/Main)"
query_in odd json Main
check_eq "seven termination bodies: json names them all" "T1 T2 T3 T4 T5 T6 T7" \
  "$(jq -r '[.modules[] | select(.term and (.init | not)) | .name] | join(" ")' <<<"$out")"
e2e_done
