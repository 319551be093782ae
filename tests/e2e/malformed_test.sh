#!/usr/bin/env bash
# Malformed object files: the object of the program module or of a module
# it imports is replaced by a broken one. Every case must end with error 0
# (the file cannot be used) or a fatal stop naming the file and the fault,
# the closing status line, a non-zero exit code and no output files; a crash,
# a sanitizer report or an internal stop is a failure. The broken files are
# real assembled objects with bytes patched at offsets read from their own
# ELF headers, or files of another kind in a module object's place: one with
# two own key symbols, two modules made into one by ld -r, a linked program.
set -uo pipefail
source "$QUARVEL_SRC/tests/e2e/lib.sh"
e2e_init
lnk="$TDIR/App.lnk"

make_module good Util 0000000000A1 --import $RTS --init
make_module good App 0000000000A3 --import Util:0000000000A1 --import $RTS --init --term
mkdir -p app out

# --- Reading and patching big-endian fields.
u16() { echo $((16#$(od -An -tx1 -j "$2" -N2 "$1" | tr -d ' \n'))); }
u32() { echo $((16#$(od -An -tx1 -j "$2" -N4 "$1" | tr -d ' \n'))); }
# put FILE OFFSET HEXBYTES: overwrites bytes in place, e.g. put f 4 0201.
put() {
  local hex=$3 bytes=""
  while [[ -n "$hex" ]]; do bytes+="\\x${hex:0:2}"; hex=${hex:2}; done
  printf '%b' "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
put16() { put "$1" "$2" "$(printf '%04x' "$3")"; }
put32() { put "$1" "$2" "$(printf '%08x' "$3")"; }
cut_at() { truncate -s "$2" "$1"; }

# The layout of an object file, from its ELF header and section headers.
# shellcheck disable=SC2034 # the cases use the values through eval
layout() {
  local f=$1 i
  SIZE=$(stat -c %s "$f")
  SHOFF=$(u32 "$f" 32)
  SHNUM=$(u16 "$f" 48)
  for ((i = 1; i < SHNUM; i++)); do
    [[ $(u32 "$f" $((SHOFF + i * 40 + 4))) == 2 ]] && SYMTAB=$i
  done
  SYMHDR=$((SHOFF + SYMTAB * 40))
  SYMOFF=$(u32 "$f" $((SYMHDR + 16)))
  SYMSIZE=$(u32 "$f" $((SYMHDR + 20)))
  STRTAB=$(u32 "$f" $((SYMHDR + 24)))
  STRHDR=$((SHOFF + STRTAB * 40))
  STROFF=$(u32 "$f" $((STRHDR + 16)))
  STRSIZE=$(u32 "$f" $((STRHDR + 20)))
  local names=$((SHOFF + $(u16 "$f" 50) * 40))
  SHSTROFF=$(u32 "$f" $((names + 16)))
  SHSTRSIZE=$(u32 "$f" $((names + 20)))
  # The first symbol with a name, and the own key symbol (the defined
  # symbol named after the module with "$" and a key).
  local module=${f##*/}
  module=${module%.o}
  NAMED_SYM=$((SYMOFF + 16))
  KEY_SYM=$((SYMOFF + 16 * $("$PPC_READELF" -sW "$f" |
    awk -v own="^${module}[$][0-9A-F]+$" '$7 != "UND" && $8 ~ own { sub(":", "", $1); print $1 }')))
}
layout good/Util.o
[[ $SHNUM -gt 3 && $SYMTAB -gt 0 && $STRSIZE -gt 0 && $KEY_SYM -gt $SYMOFF ]] ||
  fail "unexpected layout of good/Util.o: $SHNUM sections, symtab $SYMTAB"
# Readelf sees the same section header table.
expect_eq "section count" "$SHNUM" \
  "$("$PPC_READELF" -hW good/Util.o | awk '/Number of section headers/ { print $NF }')"

# --- The cases: name | broken module | outcome (err0: the file is not
# usable, error 0; stop: a fatal stop) | what the run must say about the
# file | the commands that break the copy $f.
cases=$(cat <<'EOF'
trunc-in-elf-header        | Util | err0 | ELF header extends past the end   | cut_at $f 30
trunc-end-of-elf-header    | Util | err0 | section header table extends past | cut_at $f 52
trunc-in-section-headers   | Util | err0 | section header table extends past | cut_at $f $((SHOFF + 3 * 40 + 12))
trunc-in-symtab            | Util | err0 | section header table extends past | cut_at $f $((SYMOFF + SYMSIZE / 2))
trunc-in-strtab            | Util | err0 | section header table extends past | cut_at $f $((STROFF + STRSIZE / 2))
shoff-past-end             | Util | err0 | section header table extends past | put32 $f 32 $((SIZE + 8))
shoff-wraps                | App  | err0 | section header table extends past | put32 $f 32 0xFFFFFFF0
symtab-size-past-end       | Util | stop | section $SYMTAB extends past the end | put32 $f $((SYMHDR + 20)) 0x7FFFFFF0
symtab-offset-past-end     | Util | stop | section $SYMTAB extends past the end | put32 $f $((SYMHDR + 16)) $((SIZE - 8))
strtab-size-past-end       | App  | stop | section $STRTAB extends past the end | put32 $f $((STRHDR + 20)) $SIZE
strtab-offset-wraps        | Util | stop | section $STRTAB extends past the end | put32 $f $((STRHDR + 16)) 0xFFFFFFFF
section-count-0            | Util | err0 | no section headers                | put16 $f 48 0
section-count-65535        | Util | err0 | section header table extends past | put16 $f 48 65535
section-count-0-ext-65535  | App  | err0 | section header table extends past | put16 $f 48 0; put32 $f $((SHOFF + 20)) 65535
symtab-entsize-0           | Util | stop | symbol table entry size is 0      | put32 $f $((SYMHDR + 36)) 0
symtab-entsize-24          | Util | stop | symbol table entry size is 24     | put32 $f $((SYMHDR + 36)) 24
name-at-strtab-end         | Util | stop | lies outside the string table     | put32 $f $NAMED_SYM $STRSIZE
name-past-strtab           | App  | stop | lies outside the string table     | put32 $f $NAMED_SYM 0xFFFFFFFF
strtab-unterminated        | Util | stop | does not end in a zero byte       | put $f $((STROFF + STRSIZE - 1)) 41
shstrtab-unterminated      | Util | stop | does not end in a zero byte       | put $f $((SHSTROFF + SHSTRSIZE - 1)) 41
shstrndx-xindex            | Util | err0 | section-name table index          | put16 $f 50 0xFFFF
symbol-shndx-xindex        | Util | stop | extended section index            | put16 $f $((KEY_SYM + 14)) 0xFFFF
own-key-not-hex            | Util | stop | of its Mod2Key section is no key symbol | put $f $((STROFF + $(u32 $f $KEY_SYM) + 16)) 78
elf64                      | Util | err0 | not a 32-bit                      | put $f 4 02
little-endian              | App  | err0 | not a big-endian                  | put $f 5 01
empty-file                 | Util | err0 | not an ELF file                   | cut_at $f 0
not-elf                    | App  | err0 | not an ELF file                   | echo 'MODULE Util; END Util.' >$f
directory                  | Util | err0 | is a directory                    | rm $f; mkdir $f
symbol-in-no-section       | Util | stop | lies in section 4660, which does not exist | put16 $f $((KEY_SYM + 14)) 0x1234
two-own-keys               | Util | stop | symbol \"Util\$0000000000A2\" besides the own key symbol \"Util\$0000000000A1\" | make_module dup Util 0000000000A1 --import $RTS --init --mod2key 'Util$0000000000A2'; cp dup/Util.o $f
two-modules-ld-r           | Util | stop | symbol \"App\$0000000000A3\" besides the own key symbol \"Util\$0000000000A1\" | "$PPC_LD" -r -o $f good/Util.o good/App.o
linked-program             | Util | stop | e_type is 2 (ET_EXEC), not 1 (ET_REL) | cp linked $f
shared-object              | App  | stop | e_type is 3 (ET_DYN), not 1 (ET_REL) | put16 $f 16 3
other-machine              | Util | stop | e_machine is 62, not 20 (EM_PPC)  | put16 $f 18 62
EOF
)

# run_case NAME KIND FILE TEXT: links app/App, one of whose objects is
# broken; FILE is the name the messages give it, TEXT what they say about
# it (nothing on the error output when empty). runner may wrap the run.
runner=()
run_case() {
  local name=$1 kind=$2 f=$3 text=$4 out rc err left
  out=$("${runner[@]}" "$QUARVEL" -outdir out app/App 2>"$WORK/err" </dev/null)
  rc=$?
  err=$(cat "$WORK/err")
  check "$name: crashed with exit code $rc:"$'\n'"$out"$'\n'"$err" test "$rc" -lt 128
  check_lacks "$name: sanitizer report" "$err" Sanitizer
  check_lacks "$name: sanitizer report" "$err" "runtime error"
  check_lacks "$name: an internal stop" "$err" "ReadList FAIL"
  case $kind in
    err0)
      check_contains "$name: error 0" "$out" "ERROR: Can't Open Obj File '$f'!"
      check_contains "$name: status" "$out" "Quarvel done ErrStatus: 0001"
      check_eq "$name: exit code" 5 "$rc" ;;
    stop)
      check_lacks "$name: no error line expected" "$out" ERROR:
      check_contains "$name: status" "$out" "Quarvel done ErrStatus: 0000"
      check_eq "$name: exit code" 20 "$rc" ;;
  esac
  if [[ -n "$text" ]]; then
    check_contains "$name: the file is named" "$err" "$f: "
    check_contains "$name: the fault is said" "$err" "$text"
  fi
  for left in out/App_start.asm out/App_start.o out/App "$lnk"; do
    check "$name: $left was written" test ! -e "$left"
  done
  check_lacks "$name: a tool ran" "$out" "${QUARVEL_TOOLPREFIX}as "
  check_lacks "$name: a tool ran" "$out" "${QUARVEL_TOOLPREFIX}ld "
}

# fresh: a good copy of the program, which the case then breaks.
fresh() {
  rm -rf app out/* "$lnk"
  cp -r good app
}

fresh
quarvel_in . -outdir out app/App
expect_eq "the good program links" 0 "$rc"
[[ -f out/App && -f "$lnk" ]] || fail "the good program left no program or link script"
cp out/App linked  # a linked program, which a case puts in a module's place

count=0
while IFS='|' read -r name module kind text cmd; do
  name=${name// /} module=${module// /} kind=${kind// /}
  text=${text#"${text%%[![:space:]]*}"} text=${text%"${text##*[![:space:]]}"}
  fresh
  f=app/$module.o
  layout "$f"
  eval "text=\"$text\""
  if check "$name: could not break $f" eval "$cmd"; then
    run_case "$name" "$kind" "$f" "$text"
  fi
  count=$((count + 1))
done <<<"$cases"
check_eq "cases run" "$(grep -c . <<<"$cases")" "$count"

# --- An object file that is there and does not open: error 0 naming it,
# with the reason, though a good copy of the module lies in a later object
# directory (the current one), which must not be taken in its place; and
# quarvel-query fails on it the same way. Root reads every file, so the
# unreadable case drops the capabilities that bypass file permissions;
# where even that does not stop the read, it is skipped.
noread=(setpriv --inh-caps=-all "--bounding-set=-dac_override,-dac_read_search" --)
while IFS='|' read -r name how reason; do
  name=${name// /} reason=${reason#"${reason%%[![:space:]]*}"}
  fresh
  cp good/Util.o Util.o
  runner=()
  eval "$how"
  if [[ $name == unreadable ]] && ! "${noread[@]}" true 2>/dev/null; then
    echo "SKIP: $name: setpriv cannot drop capabilities here"
    continue
  elif [[ $name == unreadable ]] && "${noread[@]}" cat app/Util.o >/dev/null 2>&1; then
    echo "SKIP: $name: the file is readable anyway"
    continue
  fi
  run_case "$name" err0 app/Util.o "$reason"
  qerr=$("${runner[@]}" "$QUARVEL_QUERY" order app/App 2>&1 >/dev/null </dev/null)
  check_eq "$name: quarvel-query order fails" 2 "$?"
  check_contains "$name: quarvel-query names the file and the reason" "$qerr" "app/Util.o: $reason"
done <<'EOF'
unreadable | chmod 000 app/Util.o; runner=("${noread[@]}")  | Permission denied
self-link  | rm app/Util.o; ln -s Util.o app/Util.o           | Too many levels of symbolic links
EOF
rm -f Util.o
e2e_done
