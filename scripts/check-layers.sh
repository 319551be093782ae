#!/usr/bin/env bash
# Checks the one-way layers of src/: every folder of src/ is a layer, a
# file of a layer includes only files of its own layer and of the layers
# below it, a front end includes no other front end, and no file below the
# front ends touches the process's standard streams, which reach the code
# through the context's channels. The layers, lowest first, then the front
# ends, one folder for each program (a further program adds its folder to
# both lists):
#
#   support platform model diag objinfo output | driver query
#
# Prints each include or use against the rules and fails when there is one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)
front_ends=(driver query)
layers=(support platform model diag objinfo output "${front_ends[@]}")

declare -A rank front
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
for end in "${front_ends[@]}"; do front[$end]=1; done

faults=0
for dir in "$src"/*/; do
  dir=$(basename "$dir")
  if [[ -z ${rank[$dir]+set} ]]; then
    echo "src/$dir is no layer"
    faults=$((faults + 1))
  fi
done
for layer in "${layers[@]}"; do
  [[ -d $src/$layer ]] || { echo "no layer folder src/$layer"; faults=$((faults + 1)); continue; }
  while IFS= read -r hit; do
    # hit: FILE:LINE:#include "TARGET"
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    included=${target%%/*}
    where="${file#"$src"/}:$line: includes \"$target\""
    if [[ $target != */* || -z ${rank[$included]+set} ]]; then
      echo "$where, which is in no layer"
      faults=$((faults + 1))
    elif [[ -n ${front[$included]+set} && $included != "$layer" ]]; then
      echo "$where: $layer may not include $included, a front end"
      faults=$((faults + 1))
    elif ((rank[$included] > rank[$layer])); then
      echo "$where: $layer may not include $included, a layer above it"
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$layer" || true)
done

# The standard streams, below the front ends.
pattern='std::(cout|cerr|clog|cin)\b|\b(stdout|stderr|stdin)\b|\b(printf|puts|fprintf|perror)\('
for layer in "${layers[@]}"; do
  [[ -n ${front[$layer]+set} ]] && continue
  while IFS= read -r hit; do
    echo "${hit#"$src"/}: the standard streams are reached through the context's channels"
    faults=$((faults + 1))
  done < <(grep -rnE "$pattern" "$src/$layer" || true)
done

if ((faults > 0)); then
  echo "$faults faults against the layers of src/"
  exit 1
fi
echo "the layers of src/ include one way"
