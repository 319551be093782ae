# Shared functions of the end-to-end tests. Source it, then call e2e_init.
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
#   fail MESSAGE, expect_eq WHAT EXPECTED ACTUAL, expect_contains WHAT TEXT NEEDLE

PPC_AS=${PPC_AS:-powerpc-linux-gnu-as}
PPC_LD=${PPC_LD:-powerpc-linux-gnu-ld}
PPC_READELF=${PPC_READELF:-powerpc-linux-gnu-readelf}
QEMU_PPC=${QEMU_PPC:-qemu-ppc}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {
  local what=$1 expected=$2 actual=$3
  if [[ "$expected" != "$actual" ]]; then
    echo "FAIL: $what" >&2
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/    /' >&2
    exit 1
  fi
}

expect_contains() {
  local what=$1 text=$2 needle=$3
  [[ "$text" == *"$needle"* ]] || fail "$what: '$needle' not found in:"$'\n'"$text"
}

e2e_init() {
  [[ -n "${QUARVEL_BUILD:-}" && -n "${QUARVEL_SRC:-}" ]] || fail "QUARVEL_BUILD and QUARVEL_SRC must be set"
  QUARVEL_BUILD=$(cd "$QUARVEL_BUILD" && pwd)
  QUARVEL=$QUARVEL_BUILD/bin/quarvel
  M2MODGEN=$QUARVEL_BUILD/tools/m2modgen
  M2LIB=$QUARVEL_BUILD/lib/m2lv3/
  [[ -x "$M2MODGEN" ]] || fail "$M2MODGEN is not built"
  local tool
  for tool in "$PPC_AS" "$PPC_LD" "$PPC_READELF" "$QEMU_PPC"; do
    command -v "$tool" > /dev/null || fail "$tool is not installed"
  done
  [[ -f "$M2LIB/SystemRTS.o" ]] || fail "the runtime $M2LIB/SystemRTS.o is not built"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-e2e.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/tmp"
  export TMPDIR=$WORK/tmp
  export QUARVEL_TOOLPREFIX=${QUARVEL_TOOLPREFIX:-powerpc-linux-gnu-}
  cd "$WORK" || fail "cannot enter $WORK"
}

quarvel_in() {
  local dir=$1
  local -a command
  shift
  built_command "$QUARVEL"
  out=$(cd "$dir" && timeout 60 "${command[@]}" "$@" 2>"$WORK/err" </dev/null)
  rc=$?
  err=$(cat "$WORK/err")
}

make_module() {
  local dir=$1 name=$2 key=$3
  shift 3
  mkdir -p "$dir"
  "$M2MODGEN" "$name" "$key" "$@" > "$dir/$name.s" || fail "m2modgen $name"
  "$PPC_AS" -o "$dir/$name.o" "$dir/$name.s" || fail "assembling $name"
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
