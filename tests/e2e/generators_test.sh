#!/usr/bin/env bash
# The module generators refuse a key that is not twelve upper-case
# hexadecimal digits, the module's own or an import's: the message names the
# key, the exit code is not 0, and nothing is written. m2objgen --help tells
# every option it reads.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
GOOD=0A1B2C3D4E5F

# refused WHAT KEY COMMAND...: COMMAND fails on KEY without writing anything.
refused() {
  local what=$1 key=$2
  shift 2
  rm -f out.s out.o
  "$@" >out.s 2>err
  check "$what: key '$key' accepted" test $? -ne 0
  check "$what: key '$key': output written" test ! -s out.s -a ! -e out.o
  check_contains "$what: the message" "$(cat err)" "the key '$key' of "
}

for key in 0A1B 0A1B2C3D4E5F0 0a1b2c3d4e5f 0A1B2C3D4E5G "" " 0A1B2C3D4E5" "0A1B2C3D4E5F "; do
  refused "m2modgen own key" "$key" "$M2MODGEN" Bad "$key" --init
  refused "m2modgen import key" "$key" "$M2MODGEN" Good "$GOOD" --import "Bad:$key"
  refused "m2objgen own key" "$key" "$M2OBJGEN" module out.o Bad "$key"
done

# Keys that are good pass, the digits A to F included.
check "m2modgen refuses a good key" "$M2MODGEN" Good FFFFFFFFFFFF --import Other:000000000000 >out.s
check_contains "own key symbol" "$(cat out.s)" 'Good$FFFFFFFFFFFF:'

# Every option that m2objgen's parsers compare a word with is in its usage.
help=$("$M2OBJGEN" --help 2>err)
check_eq "m2objgen --help: exit code" 0 "$?"
check "m2objgen --help writes to the error output" test ! -s err
options=$(grep -ohE 'arg [!=]= "--[a-z-]+"' "$QUARVEL_SRC"/tools/{m2objgen.cpp,ModuleDescription.h} |
  grep -oE -- '--[a-z-]+' | sort -u)
check "the parsers' options are found: $options" test "$(wc -l <<<"$options")" -gt 10
for option in $options; do
  check "m2objgen --help does not tell $option" grep -qE -- "(^ +|, )$option( |,|$)" <<<"$help"
done
e2e_done
