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
  [[ -x $root/bin/quarvel ]] || fail "no $root/bin/quarvel"
  [[ -x $root/bin/quarvel-query ]] || fail "no $root/bin/quarvel-query"
  expect_eq "library objects in $root/lib/m2lv3" \
    "$(cd "$M2LIB" && ls -- *.o)" "$(cd "$root/lib/m2lv3" 2>/dev/null && ls -- *.o)"
  for file in "$M2LIB"*.o; do
    cmp -s "$file" "$root/lib/m2lv3/${file##*/}" || fail "$root/lib/m2lv3/${file##*/} differs from the build's"
  done
  for file in "$QUARVEL_SRC"/man/*.[1-9]; do
    local section=${file##*.}
    local installed=$root/share/man/man$section/${file##*/}.gz
    [[ -f $installed ]] || fail "no manual page $installed"
    expect_eq "installed ${file##*/}" "$(cat "$file")" "$(gzip -dc "$installed")"
  done
}

# link_sample QUARVEL DIR: links Hello with QUARVEL in the new directory DIR
# and runs it.
link_sample() {
  local quarvel=$1 dir=$2
  mkdir -p "$dir"
  cp "$SAMPLE/Hello.o" "$SAMPLE/Greeting.o" "$dir/"
  QUARVEL=$quarvel quarvel_in "$dir" Hello
  expect_eq "$quarvel Hello: exit code (output: $out $err)" 0 "$rc"
  expect_contains "$quarvel: the library beside the program" \
    "$(cat "$TMPDIR/quarvel-$(id -u)/Hello.lnk")" "${quarvel%/quarvel}/../lib/m2lv3/SystemRTS.o"
  expect_eq "Hello linked by $quarvel" "$HELLO_RUN" "$(run_ppc "$dir/Hello")"
  local objects
  objects=$(cd "$dir" && run_built "$quarvel-query" objects Hello 2>&1) || fail "$quarvel-query objects Hello: $objects"
  expect_contains "$quarvel-query finds the installed library" "$objects" \
    "${quarvel%/quarvel}/../lib/m2lv3/SystemRTS.o"
}

# --- cmake --install into a prefix ------------------------------------------
prefix=$WORK/prefix
cmake --install "$QUARVEL_BUILD" --prefix "$prefix" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"
expect_installed "$prefix"
[[ ! -e $prefix/share/doc ]] || fail "cmake --install installs the package's own files"
link_sample "$prefix/bin/quarvel" "$WORK/from-prefix"

# --- the Debian package -------------------------------------------------------
command -v cpack >/dev/null || fail "cpack is not installed"
(cd "$QUARVEL_BUILD" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/package/quarvel_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no quarvel_*.deb: $(ls "$WORK/package")"
deb=${debs[0]}
expect_eq "package name" quarvel "$(dpkg-deb -f "$deb" Package)"
expect_contains "Depends" "$(dpkg-deb -f "$deb" Depends)" binutils-powerpc-linux-gnu
expect_contains "Depends" "$(dpkg-deb -f "$deb" Depends)" libc6
expect_eq "Recommends" "qemu-user, graphviz" "$(dpkg-deb -f "$deb" Recommends)"

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
expect_installed "$root/usr"
[[ -f $root/usr/share/doc/quarvel/copyright ]] || fail "no copyright file in the package"
link_sample "$root/usr/bin/quarvel" "$WORK/from-package"

if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error "$deb" 2>&1)
  status=$?
  expect_eq "lintian exit code (report: $report)" 0 "$status"
  grep -q '^E:' <<<"$report" && fail "lintian errors: $report"
else
  echo "lintian is not installed: the package is not checked by it"
fi
exit 0
