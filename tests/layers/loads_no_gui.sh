#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# loads_no_gui.sh PROGRAM [--run]
# Whether PROGRAM starts without a GUI library: none among the libraries it names itself
# (its NEEDED entries), none among everything the dynamic linker loads for it (ldd), and
# with --run, none mapped into it once it has run (the program checks its own maps).
set -euo pipefail
program=$1
gui='libQt6(Gui|Widgets|Svg)\.so'

needed=$(readelf --dynamic --wide "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
loaded=$(ldd "$program")
[ -n "$needed" ] || {
  echo "$program names no libraries: not a dynamically linked program?"
  exit 2
}
refused=0
if grep -E "$gui" <<<"$needed"; then
  echo "$program names a GUI library itself (above)"
  refused=1
fi
if grep -E "$gui" <<<"$loaded"; then
  echo "the dynamic linker loads a GUI library for $program (above)"
  refused=1
fi
[ "$refused" -eq 0 ] || exit 1
echo "$program names: $(tr '\n' ' ' <<<"$needed")"
if [ "${2:-}" = --run ]; then
  "$program"
fi
