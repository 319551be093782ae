#!/usr/bin/env bash
# Modules that GCC compiles for 32-bit PowerPC link and run in the order of
# their imports when they follow README's "What an object file must hold":
# key symbols by top-level asm, bodies as functions named by their markers.
# Counter is README's module example as it stands there; the others are
# compiled at -O0, -Os, -O2 -fPIC -ffunction-sections -fdata-sections, and
# one in C++ with COMDAT groups. Clock's 64-bit division and -Os code need
# libgcc, named with -libname. Each body checks what the modules before it
# did and that its stack frame is 16-byte aligned.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init

CC=${PPC_CC:-powerpc-linux-gnu-gcc}
CXX=${PPC_CXX:-powerpc-linux-gnu-g++}
for compiler in "$CC" "$CXX"; do
  if ! command -v "$compiler" >/dev/null; then
    echo "SKIP: modules compiled by GCC: $compiler is not installed (scripts/deps.sh --for-tests installs it)"
    e2e_done
  fi
done
LIBGCC=$("$CC" -print-libgcc-file-name)
[[ -f $LIBGCC ]] || fail "$CC names no libgcc: '$LIBGCC'"

# The C source of README's module example: the fenced block after its marker.
awk '$0 == "<!-- checked: c-module -->" { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$QUARVEL_SRC/README.md" >Counter.c
[[ -s Counter.c ]] || fail "README has no block 'c-module'"

cat >body.h <<'EOF'
/* What the bodies share: the runtime's line printer, and Say, which prints
   a line and another when the body's stack frame is not 16-byte aligned. */
#ifdef __cplusplus
extern "C" {
#endif
void SystemRTS$PutLine(const char *text);
#ifdef __cplusplus
}
#endif
static inline void Say(const char *text) {
  SystemRTS$PutLine(text);
  if ((unsigned long)__builtin_frame_address(0) % 16 != 0)
    SystemRTS$PutLine("the stack is not 16-byte aligned");
}
EOF

# module NAME:KEY [IMPORT:KEY]...: the first lines of a module's source,
# body.h and the top-level asm of its key symbols as README's example has
# them; the rest of the source follows on standard input.
module() {
  local own=${1/:/$} import
  shift
  echo '#include "body.h"'
  echo '__asm__(".pushsection Mod2Key,\"aw\",@nobits\n"'
  echo "        \".globl $own\\n\""
  echo "        \"$own:\\n\""
  for import in "$@"; do echo "        \".globl ${import/:/$}\\n\""; done
  echo '        ".popsection");'
  cat
}

module Buffer:0B0000000001 Counter:0C0000000001 "$RTS" >Buffer.c <<'EOF'
int Counter$Next(void);
static int slots[4];
int Buffer$Slot(int i) { return slots[i]; }
void Buffer$_init(void) {
  for (int i = 0; i < 4; ++i) slots[i] = Counter$Next();
  Say(slots[0] == 42 && slots[3] == 45 ? "init Buffer" : "init Buffer: Counter not initialised");
}
void Buffer$_term(void) { Say("term Buffer"); }
EOF

module Table:0B0000000002 Buffer:0B0000000001 >Table.c <<'EOF'
int Buffer$Slot(int i);
static const char *const lines[] = {"init Table", "init Table: Buffer not initialised"};
void Table$_init(void) { Say(lines[Buffer$Slot(1) == 43 ? 0 : 1]); }
EOF

module Clock:0B0000000003 Storage:1C2D3E4F5061 Counter:0C0000000001 >Clock.c <<'EOF'
int Counter$Next(void);
volatile unsigned long long ticks = 90000000000ULL, perSecond = 1000000;
void Clock$_init(void) {
  const unsigned long long seconds = ticks / perSecond;
  Say(seconds == 90000 && Counter$Next() == 46 ? "init Clock" : "init Clock: wrong");
}
void Clock$_term(void) { Say("term Clock"); }
EOF

module Main:0D0000000001 Table:0B0000000002 Clock:0B0000000003 StdChans:2E3F40516273 >Main.cpp <<'EOF'
extern "C" int Counter$Next();
// Out-of-line members of a class template: each instance in a COMDAT group.
template <typename T> struct Sum {
  T total{};
  __attribute__((noinline)) void Add(T v) { total += v; }
};
extern "C" void Main$_init() {
  Sum<int> ints;
  ints.Add(Counter$Next());
  ints.Add(1);
  Sum<long long> longs;
  longs.Add(1LL << 40);
  Say(ints.total == 48 && longs.total == 1LL << 40 ? "init Main" : "init Main: wrong");
}
extern "C" void Main$_term() { Say("term Main"); }
EOF

compile() { # SOURCE COMPILER OPTIONS...
  local source=$1 compiler=$2
  shift 2
  check "compiling $source ($*)" "$compiler" -Wall -Wextra -Werror "$@" -c "$source"
}
compile Counter.c "$CC" -O2
compile Buffer.c "$CC" -O0
compile Table.c "$CC" -O2 -fPIC -ffunction-sections -fdata-sections
compile Clock.c "$CC" -Os
compile Main.cpp "$CXX" -O2 -fno-exceptions -fno-rtti
check_contains "Main.o has COMDAT groups" "$("$PPC_READELF" -gW Main.o)" "COMDAT group"
check_contains "Table.o has a section per function" "$("$PPC_READELF" -SW Table.o)" \
  ' .text.Table$_init '

quarvel_in . -libname "$LIBGCC" Main
check_eq "quarvel's exit code" 0 "$rc"
check_contains "ld's warning of an object without .note.GNU-stack" "$err" \
  "missing .note.GNU-stack section implies executable stack"
out=$(run_ppc ./Main)
check_eq "exit status of Main" 0 "$?"
check_eq "the bodies, in the order of the imports" "init Counter
init Buffer
init Table
init Storage
init Clock
init StdChans
init Main
term Main
term StdChans
term Clock
term Buffer" "$out"
check_contains "the program keeps its relocations" "$("$PPC_READELF" -SW Main)" " .rela.text "

# Without libgcc, ld misses its division and the register restore of -Os.
rm -f Main
quarvel_in . Main
check_eq "exit code without libgcc" 5 "$rc"
check_contains "ld without libgcc" "$err" "undefined reference to \`__udivdi3'"
check_contains "ld without libgcc" "$err" "undefined reference to \`_restgpr_"

# An object that -flto made holds GCC's intermediate code, and the key
# symbols' asm with it: no Mod2Key section. -ffat-lto-objects adds the code.
mkdir lto
cp ./*.o lto/
(cd lto && "$CC" -O2 -flto -c ../Counter.c) || fail "compiling Counter.c with -flto"
quarvel_in lto -libname "$LIBGCC" Main
check_eq "exit code with an LTO object" 20 "$rc"
check_contains "an LTO object" "$err" 'Counter.o -> No section "Mod2Key" in obj file'
check_contains "an LTO object is told as such" "$err" \
  "Counter.o: no Mod2Key section: an object for link-time optimisation"
(cd lto && "$CC" -O2 -flto -ffat-lto-objects -c ../Counter.c) || fail "compiling with -ffat-lto-objects"
quarvel_in lto -libname "$LIBGCC" Main
check_eq "exit code with a fat LTO object" 0 "$rc"
e2e_done
