#!/usr/bin/env bash
# What the README shows is what happens: the sample's output, the table of
# the library modules, and the worked example of linking one's own modules,
# run as written from a directory with the build tree as build/. A block of
# the README marked <!-- checked: NAME --> is the fenced block after the
# marker; the directory of the link script is written there for user 1000.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
unset QUARVEL_TOOLPREFIX QUARVEL_M2LIB
README=$QUARVEL_SRC/README.md

# block NAME: the text of the checked block NAME.
block() {
  local text
  text=$(awk -v marker="<!-- checked: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$README")
  [[ -n $text ]] || fail "README has no block '$1'"
  printf '%s\n' "$text"
}

# as_shown: the output as the README shows it: the private directory of
# user 1000, no blanks at the ends of lines.
as_shown() {
  sed -e "s#$TDIR/#/tmp/quarvel-1000/#g" -e 's/ *$//' \
    -e "s#$QUARVEL_LIB#/usr/bin/../lib/m2lv3/#g"
}

# --- the sample ---------------------------------------------------------------
mkdir sample
cp "$QUARVEL_BUILD"/samples/hello/*.o sample/ || fail "the sample Hello is not built"
check_eq "README: quarvel -verbose Hello" "$(block sample-link | as_shown)" \
  "$(cd sample && "$QUARVEL" -verbose Hello 2>&1 </dev/null | as_shown)"
check_eq "README: qemu-ppc ./Hello" "$(block sample-run)" "$(cd sample && run_ppc ./Hello)"
check_eq "README: quarvel-query order Hello" "$(block query-order)" \
  "$(cd sample && "$QUARVEL_QUERY" order Hello 2>&1 | as_shown)"

# --- the library modules: name, key, imports and bodies of every object -------
rows=0
for object in "$M2LIB"*.o; do
  symbols=$("$PPC_READELF" -sW "$object")
  key_symbol=$(defined_key_symbols "$object")
  imports=$(awk '$7 == "UND" && $8 ~ /\$[0-9A-F]+$/ && length($8) - index($8, "$") == 12 {
      sub(/\$.*/, "", $8); print $8 }' <<<"$symbols" | paste -sd, - | sed 's/,/, /g')
  bodies=$(awk '$7 != "UND" && $8 ~ /\$_(init|term)$/ { sub(/.*\$_/, "", $8); print $8 }' <<<"$symbols" |
    paste -sd, - | sed 's/,/, /g')
  row="| ${key_symbol%%\$*} | ${key_symbol#*\$} | ${imports:-none} | ${bodies:-none} |"
  check "README's table of the library modules lacks: $row" grep -qxF -- "$row" "$README"
  rows=$((rows + 1))
done
table=$(grep -cE '^\| [A-Za-z_][A-Za-z0-9_]* \| [0-9A-F]{12} \|' "$README")
check_eq "rows of the README's table of the library modules" "$rows" "$table"

# --- the worked example, its link and then a changed key -----------------------
mkdir example
ln -s "$QUARVEL_BUILD" example/build
for step in example-link example-mismatch example-rebuild; do
  block "$step" >"$step.sh"
  check_eq "README: the output of $step" "$(block "$step-output" | as_shown)" \
    "$(cd example && bash "$WORK/$step.sh" 2>&1 </dev/null | as_shown)"
done

# --- the make and ninja rules, each on a fresh tree ---------------------------
# Main and Counter from their sources, by a stand-in compile rule that
# assembles the generator's source; the link by README's rule. Each builds
# the program from nothing, quietly, is up to date after, and relinks
# after Counter's source changed. Ninja finds no generated input without a
# path to the link.
sources() {
  mkdir -p "$1"
  "$M2MODGEN" Counter 0C0000000001 --import $RTS --init "${@:2}" >"$1/Counter.s"
  "$M2MODGEN" Main 0D0000000001 --import Counter:0C0000000001 --import $RTS --init >"$1/Main.s"
}
with_path() { (cd "$1" && export PATH="$QUARVEL_BUILD/bin:$PATH" && "${@:2}"); }
make_up_to_date() { make -q out/Main; }
ninja_up_to_date() { [[ $(ninja -n) == "ninja: no work to do." ]]; }
sources depfile
block depfile-make >depfile/Makefile
printf '\n%%.o: %%.s\n\t%s -o $@ $<\n' "$PPC_AS" >>depfile/Makefile
sources ninja
block depfile-ninja >ninja/build.ninja
printf '\nrule compile\n  command = %s -o $out $in\nbuild Main.o: compile Main.s\nbuild Counter.o: compile Counter.s\n' \
  "$PPC_AS" >>ninja/build.ninja
while IFS='|' read -r dir build up_to_date; do
  read -r -a build <<<"$build"
  log=$(with_path "$dir" "${build[@]}" 2>&1)
  check "README: $dir links on a fresh tree: $log" test -x "$dir/out/Main"
  check_lacks "README: $dir: the quiet link says nothing" "$log" "Quarvel done"
  check_eq "README: the program that $dir linked" "init Counter
init Main" "$(run_ppc "$dir/out/Main")"
  check "README: $dir is up to date after the link" with_path "$dir" "$up_to_date"
  touch -d '1 hour ago' "$dir/out/Main" "$dir/Main.o" "$dir/Counter.o"
  sources "$dir" --term
  log=$(with_path "$dir" "${build[@]}" 2>&1)
  check_eq "README: $dir relinks after a source changed: $log" "init Counter
init Main
term Counter" "$(run_ppc "$dir/out/Main")"
  check "README: $dir is up to date after the relink" with_path "$dir" "$up_to_date"
done <<'BUILDS'
depfile|make -s|make_up_to_date
ninja|ninja|ninja_up_to_date
BUILDS
check_eq "README: ninja -t missingdeps after the builds" \
  "Processed 3 nodes.
No missing dependencies on generated files found." "$(with_path ninja ninja -t missingdeps)"
e2e_done
