#!/usr/bin/env bash
# Command lines, right and wrong: every run prints the banner, the template
# where the line does not fit or -help is given, and the closing line, and
# ends with the specified exit code; nothing crashes or hangs.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
# An empty library keeps discovery from finding anything for the runs that
# get that far.
mkdir lib
export QUARVEL_M2LIB="$WORK/lib"

template='-infil/A,-indir/K,-outdir/K,-stack/K/N,-g=-incldbg/S,-libname/K,-listmap/K,-listfil/K,-verbose/S,-verbose+/S,-debug/S,-version/S,-help/S'

# expect EXIT STDOUT-AFTER-BANNER STDERR-SUBSTRING -- ARGS...
expect() {
  local code=$1 want=$BANNER$'\n\n'$2$'\n' err=$3
  shift 4
  local got_out got_code
  # The exit code after the output keeps its last newlines for the compare.
  got_out=$(timeout 20 "$QUARVEL" "$@" 2>"$WORK/stderr" </dev/null; echo "rc=$?")
  got_code=${got_out##*rc=}
  got_out=${got_out%rc=*}
  check_eq "quarvel $*: exit code" "$code" "$got_code"
  check_eq "quarvel $*: standard output" "$want" "$got_out"
  check_contains "quarvel $*: error output" "$(cat "$WORK/stderr")" "$err"
}

bad="$template"$'\nQuarvel done ErrStatus: 1000'
expect 5 "$bad" "Bad command" --
expect 5 "$bad" "Bad command" -- -help
expect 5 "$bad" "Bad command" -- Main -stack x
expect 5 "$bad" "Bad command" -- Main -stack 99999999999
expect 5 "$bad" "Bad command" -- Main -indir
expect 5 "$bad" "Bad command" -- Main -outdir=
expect 5 "$bad" "Bad command" -- Main -g=1
expect 5 "$bad" "Bad command" -- Main -stack=x
expect 5 "$bad" "Bad command" -- -infil=Main Other
# The words of the way a program was started are the user's words here.
expect 5 "$bad" "Bad command" -- CLI Main WAIT 5
expect 5 "$bad" "Bad command" -- Main Other
expect 5 "$bad" "Bad command" -- Main -g yes
expect 5 "$bad" "Bad command" -- "$(printf 'M%.0s' {1..300})"
# A value past the limit of an argument is refused by its keyword and the
# limit: KEYWORD | ARGS, with L standing for a value of 250 characters.
long=$(printf 'd%.0s' {1..250})
while IFS='|' read -r keyword args; do
  read -r -a words <<<"${args//L/$long}"
  expect 5 "$bad" "'${keyword// /}' is given a value of 250 characters, more than the 200 an \
argument may have" -- "${words[@]}"
done <<'EOF'
-outdir  | Main -outdir L
-indir   | -indir L Main
-listmap | Main -listmap L
-infil   | L
EOF

stop=$'Quarvel done ErrStatus: 0000'
expect 20 "$stop" "Negative stack size?" -- Main -stack -1
expect 20 "$stop" "Negative stack size?" -- Main -stack -1 -version
expect 20 "$stop" "Bad CLI arg for Module name" -- Ma+in
# An argv item with a quote stays one value, which is no file spec.
expect 20 "$stop" "Bad CLI arg for Module name" -- '"Main'
expect 20 "$stop" "Bad CLI arg for Module name" -- ''
expect 20 "$stop" "Bad CLI arg for Module name" -- "$(printf 'a%.0s' {1..33})"
expect 20 "$stop" "Bad CLI arg for Module name" -- ' Main'

# A line that fits reaches discovery, which finds no runtime object here.
missing=$'\n    Main\nERROR: Can\'t Open Obj File \'SystemRTS.o\'!\nQuarvel done ErrStatus: 0001'
expect 5 "$missing" "OpenElf() FAIL" -- Main
expect 5 "$missing" "OpenElf() FAIL" -- Main -listfil anything -g
expect 5 "$template"$'\n'"$missing" "OpenElf() FAIL" -- -help Main
expect 5 "$missing" "OpenElf() FAIL" -- Work:Dev/Main.mod
expect 5 "$missing" "OpenElf() FAIL" -- -infil=Main
expect 5 "$missing" "OpenElf() FAIL" -- -INFIL=Main -stack=4096 -listfil=x

# The forms of every host program, as the only word: usage or version on
# standard output, exit code 0. With another word they are no such form.
for word in --help -h; do
  got=$(timeout 20 "$QUARVEL" "$word" 2>&1 </dev/null)
  check_eq "quarvel $word: exit code" 0 "$?"
  check_eq "quarvel $word: the usage first" "Usage: quarvel " "${got:0:15}"
  for name in $(tr ',=' '\n\n' <<<"$template" | sed 's#/.*##') QUARVEL_TOOLPREFIX QUARVEL_M2LIB TMPDIR QUARVEL_DEPFILE; do
    check "quarvel $word does not tell $name" grep -qe "$name" <<<"$got"
  done
done
got=$(timeout 20 "$QUARVEL" --version 2>&1 </dev/null)
check_eq "quarvel --version: exit code" 0 "$?"
check_eq "quarvel --version: the banner first" "$BANNER" "$(head -n 1 <<<"$got")"
check "quarvel --version: no version second in: $got" grep -qx 'quarvel [0-9].*' <<<"$(sed -n 2p <<<"$got")"
expect 5 "$bad" "Bad command" -- --help Main
expect 5 "$bad" "Run 'quarvel --help' for the options" -- --version extra

# -version: alone, what --version writes; on a line that fits, the same
# once every check of the line has passed (so after the banner of the run,
# and the template with -help), then the closing line; exit code 0, and
# nothing is linked or written.
version=$(timeout 20 "$QUARVEL" --version </dev/null)
for word in -version -VERSION; do
  got=$(timeout 20 "$QUARVEL" "$word" 2>&1 </dev/null)
  check_eq "quarvel $word: exit code" 0 "$?"
  check_eq "quarvel $word: what --version writes" "$version" "$got"
done
mkdir out
# What stands in out and the temporary directory before: the links above
# that discovery ended made the private directory of "T:", as every link does.
before=$(find out "$TMPDIR" -mindepth 1)
expect 0 "$version"$'\n'"$stop" "" -- Main -version
expect 0 "$version"$'\n'"$stop" "" -- -version Main -outdir out/ -stack 4096 -listmap Main.map -debug
expect 0 "$template"$'\n'"$version"$'\n'"$stop" "" -- Main -help -version
check_eq "-version: no error output" "" "$(cat "$WORK/stderr")"
# A program that links: with -version nothing of it is written.
make_module prog Main 0000000000A1 --import $RTS --init
QUARVEL_M2LIB=$M2LIB quarvel_in prog Main -version -outdir "$WORK/out/"
check_eq "-version with a program: exit code" 0 "$rc"
check_eq "-version with a program: nothing written" "$before" "$(find out "$TMPDIR" -mindepth 1)"
check_eq "-version with a program: its directory as it was" $'Main.o\nMain.s' "$(ls prog)"
QUARVEL_M2LIB=$M2LIB quarvel_in prog Main -outdir "$WORK/out/"
check_eq "without -version, the program links ($err)" 0 "$rc"
expect 5 "$bad" "Bad command" -- -version -stack 1
e2e_done
