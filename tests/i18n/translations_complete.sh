#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# translations_complete.sh LUPDATE TABLE SOURCE_LIST
# Runs lupdate over the sources into a copy of the table: the copy must come out unchanged
# (no new text, none vanished) and no entry may be left untranslated.
set -euo pipefail
lupdate=$1 table=$2 list=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$table" "$work/quorbit_de.ts"
"$lupdate" -silent -no-obsolete -locations none "@$list" -ts "$work/quorbit_de.ts"
if ! diff -u "$table" "$work/quorbit_de.ts"; then
  echo "The table differs from what the sources mark for translation (above). Write texts as"
  echo "Quorbit::tr(\"...\") or QT_TRANSLATE_NOOP(\"Quorbit\", \"...\"), run"
  echo "'cmake --build build --target update_translations' and translate the new entries."
  exit 1
fi
if grep -n 'type="unfinished"' "$table"; then
  echo "These entries have no German translation yet."
  exit 1
fi
echo "Every marked text has its German translation."
