#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# translations_complete.sh LUPDATE TABLE SOURCE_LIST [LUPDATE_OPTION...]
# Runs lupdate over the sources into a copy of the table: the copy must come out unchanged
# (no new text, none vanished) and no entry may be left untranslated. The options go to
# lupdate as well (-pluralonly for the English table of plural forms).
set -euo pipefail
lupdate=$1 table=$2 list=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/$(basename "$table")"
cp "$table" "$copy"
"$lupdate" -silent -no-obsolete -locations none "$@" "@$list" -ts "$copy"
if ! diff -u "$table" "$copy"; then
  echo "The table differs from what the sources mark for translation (above). Write texts as"
  echo "Quorbit::tr(\"...\") or QT_TRANSLATE_NOOP(\"Quorbit\", \"...\"), run"
  echo "'cmake --build build --target update_translations' and translate the new entries."
  exit 1
fi
if grep -n 'type="unfinished"' "$table"; then
  echo "These entries of $(basename "$table") have no translation yet."
  exit 1
fi
echo "Every marked text of $(basename "$table") has its translation."
