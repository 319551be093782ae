#!/usr/bin/env bash
# Files dated after 2038-01-19, past a 32-bit time_t: an object file, the
# temporary directory "T:" and an -indir dated 2040 link as any other, and
# the program runs. (Where the C library's stat has 32-bit times, it fails
# with EOVERFLOW on such a file unless the program is built with 64-bit
# times.)
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init

make_module inc Util 0000000000B1 --import $RTS --init
make_module app App 0000000000B2 --import Util:0000000000B1 --import $RTS --init --term
mkdir -p -m 0700 "$TDIR"
ran=$'init Util\ninit App\nterm App'

# Each case dates one file or directory, links and runs the program, and
# dates it back to now.
while IFS='|' read -r what path; do
  touch -d 2040-01-01 "$path" || fail "$what: cannot date $path"
  [[ $(date -r "$path" +%Y) == 2040 ]] || fail "$what: $path is not dated 2040"
  rm -f app/App
  quarvel_in app -indir ../inc App
  check_eq "$what dated 2040: exit code (stdout: $out, stderr: $err)" 0 "$rc"
  check_eq "$what dated 2040: closing line" "Quarvel done ErrStatus: 0000" "$(tail -n 1 <<<"$out")"
  check_eq "$what dated 2040: the program runs" "$ran" "$(run_ppc app/App)"
  touch "$path"
done <<CASES
an object file|inc/Util.o
an -indir|inc
T:|$TDIR
CASES

e2e_done
