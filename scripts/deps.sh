#!/usr/bin/env bash
# Makes sure the Debian packages that building and testing Quarvel need are
# installed: as root it installs what is missing, otherwise it prints the
# exact command and fails.
#
# Usage: scripts/deps.sh [--for-tests] [--cross]
#   without options: what building Quarvel and linking the sample need,
#                    among them node-d3-hierarchy, the treemap layout that
#                    quarvel-query's report page embeds
#   --for-tests      also what the whole test run needs: clang and its
#                    fuzzer and sanitizer runtime, clang-format (the format
#                    check), groff and man (the manual pages), dpkg-dev (the
#                    package's library dependencies), lintian (the
#                    package check), GCC for PowerPC (modules compiled
#                    from C and C++), python3 (the interrupt test's
#                    signal helper), chromium, chromium-driver,
#                    python3-selenium and iproute2 (the report page's
#                    tests in a headless browser without a network),
#                    nodejs (the page's near-name rule run on its own
#                    script) and strace (the benchmark's count of system
#                    calls)
#   --cross          also the PowerPC cross compiler and C library of the
#                    cross build (scripts/cross-test.sh)
set -euo pipefail

packages=(cmake g++ make libgtest-dev nlohmann-json3-dev node-d3-hierarchy binutils-powerpc-linux-gnu
  qemu-user)
for_tests=false
for option in "$@"; do
  case $option in
    --for-tests | --with-clang) for_tests=true ;;
    --cross) packages+=(g++-powerpc-linux-gnu libc6-dev-powerpc-cross) ;;
    *) echo "usage: scripts/deps.sh [--for-tests] [--cross]" >&2; exit 2 ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
known() {
  apt-cache show "$1" >/dev/null 2>&1
}

# The fuzzer and sanitizer runtime of Debian's clang: the unversioned
# package where Debian has one (12 and later), otherwise the one of the
# version of the clang found, otherwise none (older clang packages bring it).
clang_runtime() {
  if installed libclang-rt-dev || known libclang-rt-dev; then
    echo libclang-rt-dev
    return
  fi
  local major
  major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  if [[ -n $major ]] && known "libclang-rt-$major-dev"; then
    echo "libclang-rt-$major-dev"
  fi
}

updated=false
if $for_tests; then
  packages+=(clang clang-format groff-base man-db dpkg-dev lintian graphviz ninja-build jq
    gcc-powerpc-linux-gnu g++-powerpc-linux-gnu python3 chromium chromium-driver python3-selenium
    iproute2 nodejs strace)
  runtime=$(clang_runtime)
  if [[ -z $runtime && $(id -u) -eq 0 ]]; then
    # The package lists may be missing or old: look again after an update.
    apt-get update -qq
    updated=true
    runtime=$(clang_runtime)
  fi
  [[ -z $runtime ]] || packages+=("$runtime")
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $updated || apt-get update -qq
  apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
