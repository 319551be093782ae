#!/usr/bin/env bash
# Command lines, right and wrong: every run prints the banner, the template
# where the line does not fit or -help is given, and the closing line, and
# ends with the specified exit code; nothing crashes or hangs.
set -uo pipefail
quarvel="$(cd "$QUARVEL_BUILD" && pwd)/bin/quarvel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# An empty library keeps discovery from finding anything for the runs that
# get that far.
mkdir lib
export QUARVEL_M2LIB="$work/lib"

banner=$'Quarvel Amiga 0.5 (2.8.2012) OS 4.x Beta\n'
template='-infil/A,-indir/K,-outdir/K,-stack/K/N,-g=-incldbg/S,-libname/K,-listmap/K,-listfil/K,-verbose/S,-verbose+/S,-debug/S,-version/S,-help/S'
failures=0

# expect EXIT STDOUT-AFTER-BANNER STDERR-SUBSTRING -- ARGS...
expect() {
  local code=$1 out=$2 err=$3
  shift 4
  local got_out got_err got_code
  got_out=$(timeout 20 "$quarvel" "$@" 2>"$work/stderr" </dev/null; echo "rc=$?")
  got_code=${got_out##*rc=}
  got_out=${got_out%rc=*}
  got_err=$(cat "$work/stderr")
  local want="$banner"$'\n'"$out"$'\n'
  if [[ "$got_code" != "$code" || "$got_out" != "$want" || "$got_err" != *"$err"* ]]; then
    echo "FAIL: quarvel $*"
    echo "  exit $got_code (want $code)"
    echo "  stdout:"; printf '%s' "$got_out" | sed 's/^/    |/'
    echo "  wanted:"; printf '%s' "$want" | sed 's/^/    |/'
    echo "  stderr: $got_err (want to contain: $err)"
    failures=$((failures + 1))
  fi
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

stop=$'Quarvel done ErrStatus: 0000'
expect 20 "$stop" "CLI arg NYI" -- Main -version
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
  got=$(timeout 20 "$quarvel" "$word" 2>&1 </dev/null)
  code=$?
  if [[ $code -ne 0 || $got != "Usage: quarvel "* ]]; then
    echo "FAIL: quarvel $word: exit code $code, output: ${got:0:200}"
    failures=$((failures + 1))
  fi
  for name in $(tr ',=' '\n\n' <<<"$template" | sed 's#/.*##') QUARVEL_TOOLPREFIX QUARVEL_M2LIB TMPDIR QUARVEL_DEPFILE; do
    if ! grep -qe "$name" <<<"$got"; then
      echo "FAIL: quarvel $word does not tell $name"
      failures=$((failures + 1))
    fi
  done
done
got=$(timeout 20 "$quarvel" --version 2>&1 </dev/null)
if [[ $? -ne 0 || $got != "${banner%$'\n'}"$'\n'"quarvel "[0-9]* ]]; then
  echo "FAIL: quarvel --version: $got"
  failures=$((failures + 1))
fi
expect 5 "$bad" "Bad command" -- --help Main
expect 5 "$bad" "Run 'quarvel --help' for the options" -- --version extra

if [[ $failures -ne 0 ]]; then
  echo "$failures command lines misbehaved"
  exit 1
fi
echo "all command lines behaved"
