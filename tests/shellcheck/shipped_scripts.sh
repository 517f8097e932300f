#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# shipped_scripts.sh SOURCE_DIR [BUILD_DIR]
# ShellCheck at every severity, style included, on each shell file of the checkout: files
# named *.sh and files whose "#!" line names sh, bash or dash. Files git ignores (build
# folders) are not the project's. A finding fails; a deliberate exception is written at
# its place as "# shellcheck disable=SCxxxx  # reason". ShellCheck's optional checks stay
# off: they are house rules of their own (braces on every variable, [[ ]] in sh scripts,
# a default arm in every case), not faults.
set -euo pipefail
root=$1 build=${2:-}

if ! command -v shellcheck >/dev/null; then
  echo "shellcheck is not installed; scripts/install-deps installs it" >&2
  exit 1
fi

files=()
is_shell() {
  local first=
  [[ $1 == *.sh ]] && return 0
  IFS= read -r first <"$1" 2>/dev/null || true
  [[ $first =~ ^'#!'[[:space:]]*[^[:space:]]*/(env[[:space:]]+)?(sh|bash|dash)([[:space:]]|$) ]]
}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  listing() { git ls-files -z --cached --others --exclude-standard; }
else
  # A tree without git: everything but the build folders.
  listing() {
    find "$PWD" \( -name .git -o -path "${build:-$PWD/build}" -o -path "$PWD/build" \) -prune \
      -o -type f -print0
  }
fi
while IFS= read -r -d '' file; do
  file=${file#"$PWD"/}
  if [[ -f $file ]] && is_shell "$file"; then files+=("$file"); fi
done < <(listing)

if ((${#files[@]} == 0)); then
  echo "no shell files found under $root" >&2
  exit 1
fi
printf 'checking %s\n' "${files[@]}"
shellcheck --norc --severity=style --external-sources "${files[@]}"
echo "ShellCheck: ${#files[@]} files clean"
