#!/usr/bin/env bash
# Every text of the program and every message key it lists has a finished German translation:
# lupdate, run on a copy of the German file, finds no new text and no text that has gone.
#   TranslationsTest.sh <lupdate> <source list> <source dir> <German .ts>
set -euo pipefail
copy=$(mktemp --suffix=.ts)
trap 'rm -f "$copy"' EXIT
cp "$4" "$copy"
"$1" -silent -locations none -I "$3" @"$2" -ts "$copy"
if grep -B2 -E 'type="(unfinished|vanished|obsolete)"|<translation></translation>' "$copy"; then
  echo "$4 lacks the translations above, or holds texts the program no longer has"
  exit 1
fi
