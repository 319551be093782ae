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
  shift
  out=$(cd "$dir" && timeout 60 "$QUARVEL" "$@" 2>"$WORK/err" </dev/null)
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

defined_key_symbols() {
  "$PPC_READELF" -sW "$1" |
    awk '$7 != "UND" && $8 ~ /\$[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]$/ { print $8 }' |
    sort
}
