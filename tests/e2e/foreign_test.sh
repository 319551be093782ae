#!/usr/bin/env bash
# Object files of another user in a directory that others may write: anyone
# who may write there could have put them there, so quarvel and
# quarvel-query warn about each such file once, the first five by name and
# then how many more, on standard error; standard output, the program and
# the exit code stay those of the same link with the files of its own user.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
second_user "object files of another user" || e2e_done

# Main imports M1 to M7, and M1 imports M2 too, so that M2 is met twice.
src=$WORK/modules
make_module "$src" M2 0000000000C2 --import $RTS --init
make_module "$src" M1 0000000000C1 --import M2:0000000000C2 --import $RTS --init
imports=()
for i in 1 2 3 4 5 6 7; do
  [[ $i -gt 2 ]] && make_module "$src" "M$i" "0000000000C$i" --import $RTS --init
  imports+=(--import "M$i:0000000000C$i")
done
make_module "$src" Main 0000000000CF "${imports[@]}" --import $RTS --init
shared=$WORK/shared
mkdir -p "$shared/out"
cp "$src/Main.o" "$shared/"
chmod 1777 "$shared"
# The second user puts the modules' objects into the shared directory.
as_second cp "$src"/M?.o "$shared/" || fail "the second user cannot write in $shared"

warning() { echo "Warning: $1 in $2 belongs to uid $SECOND_UID and the directory is writable by $3"; }
more="Warning: and 2 more object files of other users in directories that others may write"

# The link with the files the second user's, then with them root's.
quarvel_in "$shared" Main -outdir out/
foreign_out=$out foreign_err=$err
check_eq "exit code with the other user's files ($err)" 0 "$rc"
check_eq "the program runs" "$(printf 'init M%s\n' 2 1 3 4 5 6 7)"$'\ninit Main' \
  "$(run_ppc "$shared/out/Main")"
check_eq "a warning for each of the first five files, in the order read, then the rest counted" \
  "$(for m in M1 M2 M3 M4 M5; do warning $m.o . others; done; echo "$more")" \
  "$(grep '^Warning: ' <<<"$foreign_err")"
query_in "$shared" order Main
check_eq "quarvel-query order: exit code" 0 "$rc"
check_eq "quarvel-query order: the same warnings" "$(grep '^Warning: ' <<<"$foreign_err")" \
  "$(grep '^Warning: ' <<<"$err")"
check_contains "quarvel-query order: the order on standard output" "$out" $'M7\tM7.o\tinit\nMain'

chown 0:0 "$shared"/M?.o
quarvel_in "$shared" Main -outdir out/
check_eq "exit code with root's files" 0 "$rc"
check_eq "standard output as with root's files" "$out" "$foreign_out"
check_lacks "no warning for root's files" "$err" "belongs to uid"

# Whose directory decides: the other user's files in one that only its
# owner may write are no warning, in one its group may write they are.
chown "$SECOND_UID" "$shared"/M?.o
while read -r mode warned; do
  chmod "$mode" "$shared"
  quarvel_in "$shared" Main -outdir out/
  check_eq "mode $mode: exit code" 0 "$rc"
  if [[ $warned == none ]]; then
    check_lacks "mode $mode: no warning" "$err" "belongs to uid"
  else
    check_contains "mode $mode: the warning" "$err" "$(warning M1.o . "$warned")"
  fi
done <<'CASES'
0755 none
1775 its group
CASES

# The directory is named as the object directory's prefix names it.
chmod 0777 "$shared"
quarvel_in "$WORK" shared/Main -outdir shared/out/
check_eq "the program named with its directory: exit code" 0 "$rc"
check_contains "the program named with its directory: the warning" "$err" \
  "$(warning M1.o shared/ others)"
e2e_done
