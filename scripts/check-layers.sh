#!/usr/bin/env bash
# Fails when a lower layer reaches up: runtime/ may use only runtime/; runner/ and apkzip/ only
# themselves and runtime/; app/ (and the tools and tests) may use them all. It looks at the
# folder-qualified includes of each layer's sources and at the libraries its CMakeLists.txt links.
#   scripts/check-layers.sh
set -uo pipefail
cd "$(dirname "$0")/.."

allowed() {  # allowed LAYER: the folders LAYER may use
  case $1 in
    runtime) echo "runtime" ;;
    runner) echo "runner runtime" ;;
    apkzip) echo "apkzip runtime" ;;
  esac
}

files=0
bad=0
for layer in runtime runner apkzip; do
  ok=" $(allowed "$layer") "
  for f in "$layer"/*.h "$layer"/*.cpp; do
    [ -f "$f" ] || continue
    files=$((files + 1))
    while IFS=: read -r line folder; do
      if [[ $ok != *" $folder "* ]]; then
        echo "$f:$line: includes from $folder/, which $layer/ may not use"
        bad=$((bad + 1))
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$f" |
             sed -E 's@^([0-9]+):[^"]*"([^"/]+)/.*@\1:\2@')
  done
  # Targets are named qv_<folder>.
  cmake=$layer/CMakeLists.txt
  files=$((files + 1))
  for target in $(grep -oE '\bqv_[a-z]+' "$cmake" | sort -u); do
    folder=${target#qv_}
    if [[ $ok != *" $folder "* ]]; then
      echo "$cmake: links $target, which $layer/ may not use"
      bad=$((bad + 1))
    fi
  done
done
echo "layers: $files files checked, $bad forbidden dependencies"
[ "$bad" = 0 ]
