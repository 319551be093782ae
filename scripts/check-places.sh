#!/usr/bin/env bash
# Checks README's table of place names against src/: every place that a stop
# names ("<module>.<procedure>" as a string of its own, such as
# "QuarvelOut.DoLnkFile") and every operation that the debug trace enters or
# leaves (DebugEnter, DebugExit) has its row, naming the file that holds it,
# and every row names a place that its file holds.
#
# Prints each place without its row and each row without its place, and
# fails when there is one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# One line "PLACE KIND FILE" for each place in the sources.
places_in_sources() {
  grep -rnoE '"[A-Z][A-Za-z0-9]*\.[A-Z][A-Za-z0-9]*"' src --include='*.cpp' --include='*.h' |
    while IFS=: read -r file line place; do
      # Not in a comment or an include line.
      sed -n "${line}p" "$file" | grep -qE '^[[:space:]]*(//|#[[:space:]]*include)' && continue
      echo "${place//\"/} stop $file"
    done
  grep -rnoE 'Debug(Enter|Exit)\([^,()]*, *"[A-Za-z0-9]+' src --include='*.cpp' |
    sed -E 's/^([^:]+):[0-9]+:.*"([A-Za-z0-9]+)$/\2 trace \1/'
}

# One line "PLACE KIND FILE" for each row of README's table.
places_in_readme() {
  sed -nE 's/^\| `([A-Za-z0-9.]+)` \| (stop|trace) \| `(src\/[^`]+)` \|$/\1 \2 \3/p' README.md
}

faults=0
while read -r place kind file; do
  echo "$file: $kind place $place has no row in README's table of place names"
  faults=$((faults + 1))
done < <(comm -23 <(places_in_sources | sort -u) <(places_in_readme | sort -u))
while read -r place kind file; do
  echo "README: the row of $kind place $place names $file, which does not hold it"
  faults=$((faults + 1))
done < <(comm -13 <(places_in_sources | sort -u) <(places_in_readme | sort -u))

if ((faults > 0)); then
  echo "$faults faults in README's table of place names"
  exit 1
fi
echo "README's table of place names holds every place of src/"
