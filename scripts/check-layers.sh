#!/usr/bin/env bash
# Checks the one-way layers of src/ against their table, src/layers.txt
# (which the build reads too): every folder of src/ is a layer of the table,
# a file of a layer includes only files of its own layer and of the layers
# its line lists, every named namespace a file of a layer declares is its
# layer's (as src/layers.txt names it), no file of a core layer (below the
# front ends) touches the process's standard streams, which reach the code
# as streams the front end hands it, and README's layout table has one row
# a layer, in the order of the table. An include by a relative
# path ("../driver/X.h") is in no layer and fails too. The build runs it
# before any library compiles (src/CMakeLists.txt), so a fault fails the
# build.
#
# Prints each include or use against the rules and fails when there is one.
set -euo pipefail
src=$(cd "$(dirname "$0")/../src" && pwd)

layers=()
declare -A kind uses space
while read -r layer layer_kind layer_space layer_uses; do
  [[ -z $layer || $layer == \#* ]] && continue
  layers+=("$layer")
  kind[$layer]=$layer_kind
  space[$layer]=$layer_space
  uses[$layer]=" $layer_uses "
done <"$src/layers.txt"

faults=0
for dir in "$src"/*/; do
  dir=$(basename "$dir")
  if [[ -z ${kind[$dir]+set} ]]; then
    echo "src/$dir is no layer of src/layers.txt"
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
    if [[ $target != */* || -z ${kind[$included]+set} ]]; then
      echo "$where, which is in no layer"
      faults=$((faults + 1))
    elif [[ $included != "$layer" && ${uses[$layer]} != *" $included "* ]]; then
      if [[ ${kind[$included]} == front ]]; then
        echo "$where: $layer may not include $included, a front end"
      else
        echo "$where: $layer may not include $included, which src/layers.txt does not list for it"
      fi
      faults=$((faults + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$layer" || true)
done

# One namespace a layer: a file of a core layer or of the driver declares
# its names in "namespace quarvel {" followed by "inline namespace NAME {",
# the query's in "namespace quarvel::query {"; no other named namespace.
for layer in "${layers[@]}"; do
  while IFS= read -r fault; do
    echo "${fault#"$src"/}"
    faults=$((faults + 1))
  done < <(awk -v own="${space[$layer]}" '
    FNR == 1 { expect = 0 }
    expect && FNR == expect {
      expect = 0
      if ($0 !~ "^inline namespace " own " [{]")
        print FILENAME ":" FNR ": namespace quarvel without inline namespace " own " inside it"
    }
    /^namespace quarvel [{]/ { expect = FNR + 1; next }
    /^[[:space:]]*(inline[[:space:]]+)?namespace[[:space:]]+[^[:space:]={]+[[:space:]]*[{]/ {
      line = $0
      sub(/^[[:space:]]*/, "", line)
      sub(/[[:space:]]*[{].*$/, "", line)
      if (line != "inline namespace " own && line != "namespace quarvel::" own)
        print FILENAME ":" FNR ": " line ", not the namespace of layer " own
    }' "$src/$layer"/*.h "$src/$layer"/*.cpp)
done

# The standard streams, below the front ends.
pattern='std::(cout|cerr|clog|cin)\b|\b(stdout|stderr|stdin)\b|\b(printf|puts|fprintf|perror)\('
for layer in "${layers[@]}"; do
  [[ ${kind[$layer]} == core ]] || continue
  while IFS= read -r hit; do
    echo "${hit#"$src"/}: a core layer writes only to the streams its front end hands it"
    faults=$((faults + 1))
  done < <(grep -rnE "$pattern" "$src/$layer" || true)
done

# README's layout table: the rows "| `src/NAME/` | ... |" after its heading,
# one a layer, in the table's order.
readme=$(cd "$src/.." && pwd)/README.md
if [[ -f $readme ]]; then
  shown=$(awk '/^## Layout/ { on = 1; next } on && /^## / { exit }
    on && /^\| `src\/[^`]*\/` \|/ { sub(/^\| `src\//, ""); sub(/\/`.*$/, ""); print }' "$readme")
  listed=$(printf '%s\n' "${layers[@]}")
  if [[ $shown != "$listed" ]]; then
    echo "README's layout table lists the layers" $shown "and src/layers.txt" "${layers[@]}"
    faults=$((faults + 1))
  fi
fi

if ((faults > 0)); then
  echo "$faults faults against the layers of src/"
  exit 1
fi
echo "the layers of src/ include one way"
