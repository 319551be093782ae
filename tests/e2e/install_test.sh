#!/usr/bin/env bash
# The installed tree and the Debian package work on their own: the quarvel
# that `cmake --install` puts into a scratch prefix, and the one of the
# package unpacked into a scratch root, each link the sample program Hello
# in a directory outside the source and build trees, with neither
# QUARVEL_TOOLPREFIX nor QUARVEL_M2LIB set, from the library installed beside
# it, and the program runs under qemu-ppc. lintian, where it is installed,
# finds no error in the package.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
unset QUARVEL_TOOLPREFIX QUARVEL_M2LIB

SAMPLE=$QUARVEL_BUILD/samples/hello
[[ -f $SAMPLE/Hello.o && -f $SAMPLE/Greeting.o ]] || fail "the sample Hello is not built"
HELLO_RUN="init Storage
init StdChans
init Greeting
init Hello
term Hello
term StdChans"

# expect_installed ROOT: ROOT/bin holds quarvel, ROOT/lib/m2lv3 the build's
# library objects, ROOT/share/man the build's manual pages.
expect_installed() {
  local root=$1 file
  check "no $root/bin/quarvel" test -x "$root/bin/quarvel"
  check "no $root/bin/quarvel-query" test -x "$root/bin/quarvel-query"
  check_eq "library objects in $root/lib/m2lv3" \
    "$(cd "$M2LIB" && ls -- *.o)" "$(cd "$root/lib/m2lv3" 2>/dev/null && ls -- *.o)"
  for file in "$M2LIB"*.o; do
    check "$root/lib/m2lv3/${file##*/} differs from the build's" cmp -s "$file" "$root/lib/m2lv3/${file##*/}"
  done
  for file in "$QUARVEL_SRC"/man/*.[1-9]; do
    local section=${file##*.}
    local installed=$root/share/man/man$section/${file##*/}.gz
    check "no manual page $installed" test -f "$installed"
    check_eq "installed ${file##*/}" "$(cat "$file")" "$(gzip -dc "$installed")"
  done
}

# link_sample QUARVEL DIR: links Hello with QUARVEL in the new directory DIR
# and runs it.
link_sample() {
  local quarvel=$1 dir=$2
  mkdir -p "$dir"
  cp "$SAMPLE/Hello.o" "$SAMPLE/Greeting.o" "$dir/"
  QUARVEL=$quarvel quarvel_in "$dir" Hello
  check_eq "$quarvel Hello: exit code (output: $out $err)" 0 "$rc"
  check_contains "$quarvel: the library beside the program" \
    "$(cat "$TDIR/Hello.lnk")" "${quarvel%/quarvel}/../lib/m2lv3/SystemRTS.o"
  check_eq "Hello linked by $quarvel" "$HELLO_RUN" "$(run_ppc "$dir/Hello")"
  local objects
  objects=$(cd "$dir" && run_built "$quarvel-query" objects Hello 2>&1)
  check_eq "$quarvel-query objects Hello: exit code ($objects)" 0 "$?"
  check_contains "$quarvel-query finds the installed library" "$objects" \
    "${quarvel%/quarvel}/../lib/m2lv3/SystemRTS.o"
}

# --- cmake --install into a prefix ------------------------------------------
prefix=$WORK/prefix
cmake --install "$QUARVEL_BUILD" --prefix "$prefix" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"
expect_installed "$prefix"
check "cmake --install installs the package's own files" test ! -e "$prefix/share/doc"
link_sample "$prefix/bin/quarvel" "$WORK/from-prefix"

# --- the Debian package -------------------------------------------------------
command -v cpack >/dev/null || fail "cpack is not installed"
(cd "$QUARVEL_BUILD" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/package/quarvel_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no quarvel_*.deb: $(ls "$WORK/package")"
deb=${debs[0]}
check_eq "package name" quarvel "$(dpkg-deb -f "$deb" Package)"
check_contains "Depends" "$(dpkg-deb -f "$deb" Depends)" binutils-powerpc-linux-gnu
check_contains "Depends" "$(dpkg-deb -f "$deb" Depends)" libc6
check_eq "Recommends" "qemu-user, graphviz" "$(dpkg-deb -f "$deb" Recommends)"

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
expect_installed "$root/usr"
check "no copyright file in the package" test -f "$root/usr/share/doc/quarvel/copyright"
link_sample "$root/usr/bin/quarvel" "$WORK/from-package"

if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error "$deb" 2>&1)
  status=$?
  check_eq "lintian exit code (report: $report)" 0 "$status"
  check_eq "lintian errors" "" "$(grep '^E:' <<<"$report")"
else
  echo "lintian is not installed: the package is not checked by it"
fi
e2e_done
