#!/usr/bin/env bash
# Fails when a lower layer reaches up: runtime/ may use only runtime/; runner/ and apkzip/ only
# themselves and runtime/; app/ (and the tools and tests) may use them all. It looks at the
# folder-qualified includes of each layer's sources, in its subfolders too, written with quotes
# ("app/x.h") or angle brackets (<app/x.h>, where the folder is one of the project's), and at the
# libraries its CMakeLists.txt files link.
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

# The project's own top folders: an include in angle brackets that names one of them counts;
# others (<gtest/gtest.h>, <sys/types.h>) are the system's.
project=" $(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name build -printf '%f ' ) "

files=0
bad=0
for layer in runtime runner apkzip; do
  ok=" $(allowed "$layer") "
  while IFS= read -r -d '' f; do
    files=$((files + 1))
    while IFS=: read -r line quote folder; do
      [[ $quote == '<' && $project != *" $folder "* ]] && continue
      if [[ $ok != *" $folder "* ]]; then
        echo "$f:$line: includes from $folder/, which $layer/ may not use"
        bad=$((bad + 1))
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"/]+/|<[^>/]+/)' "$f" |
             sed -E 's@^([0-9]+):[^"<]*(["<])([^"/>]+)/.*@\1:\2:\3@')
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 | sort -z)
  # Targets are named qv_<folder>.
  while IFS= read -r -d '' cmake; do
    files=$((files + 1))
    for target in $(grep -oE '\bqv_[a-z]+' "$cmake" | sort -u); do
      folder=${target#qv_}
      if [[ $ok != *" $folder "* ]]; then
        echo "$cmake: links $target, which $layer/ may not use"
        bad=$((bad + 1))
      fi
    done
  done < <(find "$layer" -type f -name CMakeLists.txt -print0 | sort -z)
done
echo "layers: $files files checked, $bad forbidden dependencies"
[ "$bad" = 0 ]
