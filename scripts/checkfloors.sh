#!/usr/bin/env bash
# Refuses an include that runs up a floor. Every include under src/ names its folder from the one
# include root (#include "store/transaction.h"); a file may include its own folder and the folders
# listed before it here, never one listed after it.
set -euo pipefail
cd "$(dirname "$0")/.."
floors=(
  platform/core platform/sql platform/sheet platform/barcode platform/ui platform/grid platform/report
  store documents settings
  masterdata entry issue records orders statistics maintenance cheques
  shell app
)
rank_of() {
  local path=$1 i
  for i in "${!floors[@]}"; do
    case "$path" in "${floors[$i]}"/*) echo "$i"; return ;; esac
  done
  echo -1
}
bad=0
while IFS= read -r -d '' file; do
  own=$(rank_of "${file#src/}")
  if [ "$own" -lt 0 ]; then
    echo "$file: its folder is on no floor (add it to scripts/checkfloors.sh)" >&2
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[0-9]+:\s*#\s*include\s+"([^"]+)".*/\1/' <<<"$line")
    case "$target" in */*) ;; *) continue ;; esac # moc files and same-folder headers without a path
    rank=$(rank_of "$target")
    if [ "$rank" -lt 0 ]; then
      echo "$file:${line%%:*}: \"$target\" is not under src/" >&2
      bad=1
    elif [ "$rank" -gt "$own" ]; then
      echo "$file:${line%%:*}: \"$target\" is a floor above ${floors[$own]}" >&2
      bad=1
    fi
  done < <(grep -nE '^\s*#\s*include\s+"' "$file" || true)
  # An include without its folder hides which floor it uses.
  if grep -nE '^\s*#\s*include\s+"[^"/]+\.h"' "$file" >/dev/null; then
    grep -nE '^\s*#\s*include\s+"[^"/]+\.h"' "$file" | sed "s|^|$file:|; s|\$|: name the folder|" >&2
    bad=1
  fi
done < <(find src -name '*.h' -print0 -o -name '*.cpp' -print0)
exit $bad
