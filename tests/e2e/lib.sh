# Shared functions and values of the end-to-end tests. Source it, then call
# e2e_init; end with e2e_done.
#
#   e2e_init                 checks the environment, makes the scratch
#                            directory $WORK (removed on exit), points "T:"
#                            into it and the tool prefix at the PowerPC
#                            binutils; the current directory becomes $WORK
#   quarvel_in DIR [ARGS]    runs quarvel in DIR, stdin from /dev/null, for
#                            at most 60 seconds; sets out, err and rc
#   make_module DIR NAME KEY [m2modgen options]
#                            DIR/NAME.o, assembled from the generator's source
#   run_ppc PROGRAM [ARGS]   runs a linked program under qemu-ppc
#   run_built PROGRAM [ARGS] runs a program of the build, or one installed
#                            from it: a PowerPC program through
#                            $QUARVEL_EMULATOR when that is set (in a cross
#                            build); built_command PROGRAM sets the array
#                            command to the words that start it
#   process_program PID      the program that process PID runs: the target of
#                            /proc/PID/exe, or for the emulator the program
#                            it runs, as it was started
#   defined_key_symbols FILE the defined key symbols (NAME$KEY) of an ELF
#                            file, one per line, sorted
#   in_dir DIR COMMAND...    runs COMMAND in DIR (the caller stays where it is)
#   second_user WHAT         prepares runs as a second user, uid SECOND_UID,
#                            through setpriv: copies of the built quarvel and
#                            quarvel-query with the library beside them in
#                            $WORK/second-user, since the build tree may lie
#                            in a directory that only its owner can enter
#                            (root's home, a mktemp -d); SECOND_QUARVEL and
#                            SECOND_QUERY, the words that start the copies;
#                            $WORK open to that user. When it cannot (not
#                            root, no setpriv, $WORK out of that user's
#                            reach), says "SKIP: WHAT: " and why, and fails
#   as_second COMMAND...     runs COMMAND as that user
#
# Checks. Each one counts as passed or failed; a failed one says what on
# standard error, and the script goes on, so that one run shows every case
# that fails. e2e_done prints "N passed, N failed" and exits non-zero when
# any failed; the count is kept in a file, so checks in subshells count too.
#   check WHAT COMMAND...               COMMAND succeeds
#   check_eq WHAT EXPECTED ACTUAL       the texts are equal (a diff if not)
#   check_contains WHAT TEXT NEEDLE     TEXT holds NEEDLE
#   check_lacks WHAT TEXT NEEDLE        TEXT does not hold NEEDLE
# For what the rest of a script builds on, the same checks end the script
# when they fail: fail MESSAGE, expect_eq WHAT EXPECTED ACTUAL,
# expect_contains WHAT TEXT NEEDLE.
#
# After e2e_init: QUARVEL, QUARVEL_QUERY, M2MODGEN, M2OBJGEN (the build's
# programs), M2LIB (its library directory, ending in "/"), QUARVEL_LIB (that
# directory as quarvel names it, beside its program), TDIR (the
# directory of "T:" for this user), NOOP_TOOLS (a tool prefix whose as and
# ld do nothing and succeed); RTS_KEY, the key of the runtime SystemRTS, and
# RTS, its import in make_module's form.

RTS_KEY=058B4E504E50
RTS=SystemRTS:$RTS_KEY
BANNER='Quarvel Amiga 0.5 (2.8.2012) OS 4.x Beta'

PPC_AS=${PPC_AS:-powerpc-linux-gnu-as}
PPC_LD=${PPC_LD:-powerpc-linux-gnu-ld}
PPC_READELF=${PPC_READELF:-powerpc-linux-gnu-readelf}
QEMU_PPC=${QEMU_PPC:-qemu-ppc}

# The outcomes of the checks, one letter each (p passed, f failed), in a
# file of $WORK.
E2E_TALLY=

# checked p|f [MESSAGE]: counts one check; a failure prints MESSAGE.
checked() {
  [[ $1 == p ]] || echo "FAIL: $2" >&2
  [[ -z $E2E_TALLY ]] || printf '%s' "$1" >>"$E2E_TALLY"
  [[ $1 == p ]]
}

check() {
  local what=$1
  shift
  if "$@"; then checked p; else checked f "$what"; fi
}

check_eq() {
  local what=$1 expected=$2 actual=$3
  [[ "$expected" == "$actual" ]] && { checked p; return; }
  checked f "$what"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/    /' >&2
  return 1
}

check_contains() {
  local what=$1 text=$2 needle=$3
  [[ "$text" == *"$needle"* ]] && { checked p; return; }
  checked f "$what: '$needle' not found in:"$'\n'"$text"
}

check_lacks() {
  local what=$1 text=$2 needle=$3
  [[ "$text" != *"$needle"* ]] && { checked p; return; }
  checked f "$what: '$needle' found in:"$'\n'"$text"
}

# e2e_counts: "N passed, N failed" of the checks so far.
e2e_counts() {
  local tally=""
  [[ -z $E2E_TALLY ]] || tally=$(cat "$E2E_TALLY")
  local failed=${tally//p/}
  echo "$((${#tally} - ${#failed})) passed, ${#failed} failed"
}

e2e_done() {
  local counts
  counts=$(e2e_counts)
  echo "$counts"
  [[ $counts == *" 0 failed" ]]
  exit
}

# e2e_stop: ends the script after a failure that the rest builds on.
e2e_stop() {
  echo "stopped after $(e2e_counts)" >&2
  exit 1
}

fail() {
  checked f "$*"
  e2e_stop
}

expect_eq() { check_eq "$@" || e2e_stop; }
expect_contains() { check_contains "$@" || e2e_stop; }

# until_true SECONDS COMMAND...: polls COMMAND until it succeeds; fails when
# it has not within SECONDS, which only bounds the wait for a state that
# never comes.
until_true() {
  local limit=$(($1 * 50)) tries
  for ((tries = 0; tries < limit; tries++)); do
    "${@:2}" && return 0
    sleep 0.02
  done
  return 1
}

# wait_for FILE PATTERN: until FILE holds a line with PATTERN, for at most a
# minute.
wait_for() { until_true 60 grep -q -- "$2" "$1" 2>/dev/null; }

# tool_wrappers DIR AS_LINE LD_LINE: DIR/as and DIR/ld, for
# QUARVEL_TOOLPREFIX=DIR/, which run their shell line (none when empty) and
# then the real assembler or linker with their words.
tool_wrappers() {
  mkdir -p "$1"
  printf '#!/bin/sh\n%s\nexec %q "$@"\n' "$2" "$(command -v "$PPC_AS")" >"$1/as"
  printf '#!/bin/sh\n%s\nexec %q "$@"\n' "$3" "$(command -v "$PPC_LD")" >"$1/ld"
  chmod +x "$1/as" "$1/ld"
}

# browser_init: for the report page's tests in headless Chromium. Fails
# unless jq, chromium, chromedriver and a python3 with selenium are there
# (Debian's python3, also when another comes first on PATH). Sets python;
# run, the words that start a program in a network namespace of its own with
# only the loopback up, where one can be made; network, "off" there and
# "flags" where the browser's own options alone keep it offline; and shots,
# the folder in the build tree where screenshots stay for a person to see.
browser_init() {
  local tool
  for tool in jq chromium chromedriver; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh --for-tests)"
  done
  python=python3
  $python -c 'import selenium' 2>/dev/null || python=/usr/bin/python3
  $python -c 'import selenium' 2>/dev/null || fail "selenium is not installed (python3-selenium)"
  network=off
  run=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
  if ! "${run[@]}" true 2>/dev/null; then
    echo "$(basename "$0"): no network namespace here; the browser's options alone keep it offline" >&2
    network=flags
    run=()
  fi
  shots=$QUARVEL_BUILD/tests/report-screenshots
  mkdir -p "$shots"
}

# run_browser SCRIPT ARGUMENTS...: runs the browser checks tests/e2e/SCRIPT
# (after browser_init) with ARGUMENTS; each line it prints, "p WHAT" or
# "f WHAT: DETAIL", counts as a check, and so does its running to the end.
run_browser() {
  local script=$1 status verdict what
  shift
  HOME=$WORK ${run[@]+"${run[@]}"} timeout 600 "$python" "$QUARVEL_SRC/tests/e2e/$script" "$@" \
    >"$WORK/$script.out" 2>"$WORK/$script.err"
  status=$?
  while read -r verdict what; do
    checked "$verdict" "$what"
  done <"$WORK/$script.out"
  check_eq "$script: the checks ran to the end" "0" "$status" || cat "$WORK/$script.err" >&2
}

e2e_init() {
  [[ -n "${QUARVEL_BUILD:-}" && -n "${QUARVEL_SRC:-}" ]] || fail "QUARVEL_BUILD and QUARVEL_SRC must be set"
  QUARVEL_BUILD=$(cd "$QUARVEL_BUILD" && pwd)
  QUARVEL=$QUARVEL_BUILD/bin/quarvel
  QUARVEL_QUERY=$QUARVEL_BUILD/bin/quarvel-query
  M2MODGEN=$QUARVEL_BUILD/tools/m2modgen
  M2OBJGEN=$QUARVEL_BUILD/tools/m2objgen
  M2LIB=$QUARVEL_BUILD/lib/m2lv3/
  QUARVEL_LIB=$QUARVEL_BUILD/bin/../lib/m2lv3/
  local program tool
  for program in "$QUARVEL" "$QUARVEL_QUERY" "$M2MODGEN" "$M2OBJGEN"; do
    [[ -x "$program" ]] || fail "$program is not built"
  done
  for tool in "$PPC_AS" "$PPC_LD" "$PPC_READELF" "$QEMU_PPC"; do
    command -v "$tool" > /dev/null || fail "$tool is not installed"
  done
  [[ -f "$M2LIB/SystemRTS.o" ]] || fail "the runtime $M2LIB/SystemRTS.o is not built"
  [[ $(defined_key_symbols "$M2LIB/SystemRTS.o") == "SystemRTS\$$RTS_KEY" ]] ||
    fail "the runtime $M2LIB/SystemRTS.o does not have the key $RTS_KEY"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-e2e.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  E2E_TALLY=$WORK/.checks
  : >"$E2E_TALLY"
  mkdir -p "$WORK/tmp" "$WORK/noop"
  export TMPDIR=$WORK/tmp
  TDIR=$TMPDIR/quarvel-$(id -u)
  NOOP_TOOLS=$WORK/noop/
  printf '#!/bin/sh\nexit 0\n' >"$NOOP_TOOLS/as"
  printf '#!/bin/sh\nexit 0\n' >"$NOOP_TOOLS/ld"
  chmod +x "$NOOP_TOOLS/as" "$NOOP_TOOLS/ld"
  export QUARVEL_TOOLPREFIX=${QUARVEL_TOOLPREFIX:-powerpc-linux-gnu-}
  cd "$WORK" || fail "cannot enter $WORK"
}

# program_in DIR PROGRAM ARGS: the built PROGRAM run in DIR; sets out, err
# and rc. quarvel_in and query_in run quarvel and quarvel-query so.
program_in() {
  local dir=$1 program=$2
  local -a command
  shift 2
  built_command "$program"
  out=$(cd "$dir" && timeout 60 "${command[@]}" "$@" 2>"$WORK/err" </dev/null)
  rc=$?
  err=$(cat "$WORK/err")
}
quarvel_in() { program_in "$1" "$QUARVEL" "${@:2}"; }
query_in() { program_in "$1" "$QUARVEL_QUERY" "${@:2}"; }

make_module() {
  local dir=$1 name=$2 key=$3
  shift 3
  mkdir -p "$dir"
  "$M2MODGEN" "$name" "$key" "$@" > "$dir/$name.s" || fail "m2modgen $name"
  "$PPC_AS" -o "$dir/$name.o" "$dir/$name.s" || fail "assembling $name"
}

in_dir() {
  (cd "$1" && shift && "$@")
}

SECOND_UID=65534

as_second() { setpriv --reuid=$SECOND_UID --regid=$SECOND_UID --clear-groups "$@"; }

# built_program PROGRAM: the file that PROGRAM of the build tree runs: in
# the emulated tree of a cross build the program beside its script,
# .NAME.elf (tests/EmulatedTree.cmake), otherwise PROGRAM itself.
built_program() {
  local elf
  elf=$(dirname "$1")/.$(basename "$1").elf
  if [[ -f $elf ]]; then echo "$elf"; else echo "$1"; fi
}

second_user() {
  local what=$1
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: $what: needs root, to run as a second user"
    return 1
  fi
  if ! command -v setpriv >/dev/null; then
    echo "SKIP: $what: needs setpriv, to run as a second user"
    return 1
  fi
  chmod 0755 "$WORK"
  if ! as_second test -x "$WORK"; then
    echo "SKIP: $what: the second user (uid $SECOND_UID) cannot enter $WORK; set TMPDIR to a directory that others can enter"
    return 1
  fi
  local dir=$WORK/second-user
  if [[ ! -d $dir ]]; then
    mkdir -p "$dir/bin" "$dir/lib/m2lv3" || fail "cannot make $dir"
    cp "$(built_program "$QUARVEL")" "$dir/bin/quarvel" &&
      cp "$(built_program "$QUARVEL_QUERY")" "$dir/bin/quarvel-query" &&
      cp "$M2LIB"*.o "$dir/lib/m2lv3/" && chmod -R a+rX "$dir" ||
      fail "cannot copy the built programs to $dir"
  fi
  local -a command
  built_command "$dir/bin/quarvel"
  SECOND_QUARVEL=("${command[@]}")
  built_command "$dir/bin/quarvel-query"
  SECOND_QUERY=("${command[@]}")
}

run_ppc() {
  "$QEMU_PPC" "$@"
}

# QUARVEL_EMULATOR: the emulator and its options, one command line; set for
# the tests of a cross build, whose QUARVEL_BUILD is a tree in which every
# program starts itself through it.
built_command() {
  local header
  header=$(od -An -tx1 -N20 "$1" 2>/dev/null | tr -d ' \n')
  # ELF magic, and e_machine (bytes 18 and 19, big-endian) EM_PPC.
  if [[ -n ${QUARVEL_EMULATOR:-} && ${header:0:8} == 7f454c46 && ${header:36:4} == 0014 ]]; then
    read -r -a command <<<"$QUARVEL_EMULATOR"
    command+=(-0 "$1" "$1")
  else
    command=("$1")
  fi
}

run_built() {
  local -a command
  built_command "$1"
  shift
  "${command[@]}" "$@"
}

process_program() {
  local exe
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  if [[ -n ${QUARVEL_EMULATOR:-} && $exe == "$(readlink -f "$(command -v "${QUARVEL_EMULATOR%% *}")")" ]]; then
    # The emulator's command line: EMULATOR [OPTIONS] -0 ARGV0 PROGRAM ...,
    # ARGV0 the name it was started by.
    local -a words
    mapfile -d '' -t words <"/proc/$1/cmdline" 2>/dev/null || return 1
    local i
    for ((i = 1; i + 1 < ${#words[@]}; i++)); do
      if [[ ${words[i]} == -0 ]]; then
        readlink -f "${words[i + 1]}"
        return
      fi
    done
  fi
  echo "$exe"
}

defined_key_symbols() {
  "$PPC_READELF" -sW "$1" |
    awk '$7 != "UND" && $8 ~ /\$[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/ { print $8 }' |
    sort
}
