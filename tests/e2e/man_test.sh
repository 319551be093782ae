#!/usr/bin/env bash
# The manual pages render without a warning, both by groff with every
# warning on and by man as Debian's package checks run it; quarvel(1) has an
# entry for every option of the program's template, every environment
# variable that the program reads and every exit code.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
command -v groff >/dev/null || fail "groff is not installed"
command -v man >/dev/null || fail "man is not installed"

pages=("$QUARVEL_SRC"/man/*.[1-9])
[[ -f ${pages[0]} ]] || fail "no manual page in man/"
for page in "${pages[@]}"; do
  name=$(basename "$page")
  check_eq "groff warnings for $name" "" "$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
  check_eq "man warnings for $name" "" \
    "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
done

# section TITLE: the text of that section of quarvel(1), as plain text.
page_text=$(groff -man -Tascii -P-cbu "$QUARVEL_SRC/man/quarvel.1" 2>/dev/null)
section() {
  awk -v title="$1" '/^[A-Z]/ { inside = ($0 == title); next } inside' <<<"$page_text"
}

# The template is what quarvel prints for a command line that does not fit.
quarvel_in .
template=$(grep -- '-infil/' <<<"$out")
[[ -n $template ]] || fail "no template in the output of quarvel without arguments: $out"
# An entry's tag line: at the left margin of the section, the option among
# its other spellings ("-g, -incldbg"), maybe in brackets ("[-infil] program").
options=$(section OPTIONS)
for name in $(tr ',=' '\n\n' <<<"$template" | sed 's#/.*##'); do
  pattern="^ {7}(\[?-[^ ,]+\]?, )*\[?${name//+/\\+}\]?(,| |\$)"
  check "quarvel(1) OPTIONS has no entry for $name" grep -qE -- "$pattern" <<<"$options"
done

environment=$(section ENVIRONMENT)
for var in $(grep -rhoE '[Gg]etenv\("[A-Z_0-9]+"' "$QUARVEL_SRC/src" | sed -E 's/.*\("//; s/"$//' | sort -u); do
  check "quarvel(1) ENVIRONMENT has no entry for $var" grep -qE "^ {7}$var( |\$)" <<<"$environment"
done

status=$(section "EXIT STATUS")
for code in 0 5 20; do
  check "quarvel(1) EXIT STATUS has no entry for $code" grep -qE "^ {7}$code( |\$)" <<<"$status"
done

# quarvel-query(1) and the README tell the same exit statuses: the same
# commands that fail on a missing module and the same that show it, and the
# README's list names each command that has a status of its own.
query_status=$(groff -man -rHY=0 -Tascii -P-cbu "$QUARVEL_SRC/man/quarvel-query.1" 2>/dev/null |
  awk '/^[A-Z]/ { inside = ($0 == "EXIT STATUS"); next } inside' | tr -s ' \n' ' ')
readme_status=$(awk '/^Exit status: 0, and for `rebuild`/,/^$/' "$QUARVEL_SRC/README.md" |
  tr -s ' \n' ' ' | tr -d '`')
# missing_lists TEXT: the commands that stop at a missing module, then
# those that show it, as the words of "a missing module (for A, B; C show
# it)".
missing_lists() {
  local part=${1#*a missing module (for}
  part=${part%%)*}
  local half
  for half in "${part%%;*}" "${part#*;}"; do
    grep -oE '\b(order|objects|json|graph|rebuild|size|shadowed|why|report|diff)\b' <<<"$half" |
      sort | paste -sd' '
  done
}
check_eq "README and quarvel-query(1): the commands that stop at a missing module and those that show it" \
  "$(missing_lists "$query_status")" "$(missing_lists "$readme_status")"
for command in rebuild diff 'size --budget'; do
  check_contains "quarvel-query(1) EXIT STATUS tells of $command" "$query_status" "$command"
  check_contains "README's exit statuses tell of $command" "$readme_status" "$command"
done
e2e_done
