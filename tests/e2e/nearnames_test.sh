#!/usr/bin/env bash
# The report page's near-name rule is quarvel's: node runs the functions of
# the page's own script on the table of cases that the unit test holds
# quarvel's hint to (tests/data/near_names.json).
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
command -v node >/dev/null || fail "node is not installed (scripts/deps.sh --for-tests)"

out=$(node "$QUARVEL_SRC/tests/e2e/report_names.js" "$QUARVEL_SRC/src/query/report/report.js" \
  "$QUARVEL_SRC/tests/data/near_names.json" 2>&1)
rc=$?
check_eq "the page's near-name functions follow every case: exit code" 0 "$rc"
check_eq "the page's near-name functions follow every case" "" "$out"

# The filter offers the names near what was typed, nearest first and then
# in initialisation order, five at most, as the table's rule has them.
out=$(node "$QUARVEL_SRC/tests/e2e/report_names.js" "$QUARVEL_SRC/src/query/report/report.js" \
  --near "Countr" Counter Conter Cnt COUNTR Country Counters Count 2>&1)
check_eq "near names of Countr" "COUNTR Counter Country Count Conter" "$out"

e2e_done
