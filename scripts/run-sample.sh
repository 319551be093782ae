#!/usr/bin/env bash
# Builds Quarvel and the sample program Hello, links Hello with Quarvel and
# runs it under qemu-ppc: the modules initialise in import order and
# terminate in reverse.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

cd build/samples/hello
echo "== quarvel -verbose Hello"
"$top/build/bin/quarvel" -verbose Hello
echo
echo "== qemu-ppc ./Hello"
qemu-ppc ./Hello
