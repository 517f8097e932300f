#!/bin/sh

# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command against a private, unlocked Secret Service. Start it under its own bus:
#   dbus-run-session -- with_private_keyring.sh COMMAND [ARGUMENT...]
# The keyring and every home and XDG folder live in a temporary folder that is removed
# afterwards, so the user's own keyring is never touched. Works as root without a display.
set -eu

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "with_private_keyring.sh: no session bus; run it under dbus-run-session" >&2
  exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/quorbit-keyring.XXXXXX")
keyring_pid=
cleanup() {
  if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No prompt may ever reach a screen: with no display a locked keyring fails instead.
unset DISPLAY WAYLAND_DISPLAY

# An empty password would make the daemon prompt for one; any other unlocks the new
# login keyring at once. The daemon forks and returns once it serves the bus.
variables=$(printf 'quorbit-test-keyring\n' |
  gnome-keyring-daemon --unlock --components=secrets --daemonize)
for assignment in $variables; do
  # shellcheck disable=SC2163  # each word is NAME=VALUE, as the daemon prints it
  case "$assignment" in
    *=*) export "$assignment" ;;
  esac
done

# The daemon claims the Secret Service name a moment after it returns. Its owner is the
# daemon just started; remember it to stop it.
tries=0
while [ -z "$keyring_pid" ] && [ "$tries" -lt 100 ]; do
  keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.freedesktop.secrets 2>/dev/null | awk '{ print $NF }') || keyring_pid=
  [ -n "$keyring_pid" ] || sleep 0.1
  tries=$((tries + 1))
done
if [ -z "$keyring_pid" ]; then
  echo "with_private_keyring.sh: gnome-keyring-daemon did not take the Secret Service" >&2
  exit 1
fi

"$@"
