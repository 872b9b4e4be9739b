#!/usr/bin/env bash
# Runs a command inside a private D-Bus session bus with a fresh GNOME Keyring
# unlocked by a test password, in a throw-away home folder. Nothing touches
# the user's own keyring.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
# BRIGHTFOLD_KEYRING_BUS: a bus configuration to use instead of the session
# default (one that starts nothing on demand has no prompter to unlock with).
bus_config=()
[[ -n "${BRIGHTFOLD_KEYRING_BUS:-}" ]] && bus_config=(--config-file="$BRIGHTFOLD_KEYRING_BUS")
dbus-run-session "${bus_config[@]}" -- bash -c '
  set -euo pipefail
  eval "$(printf "%s" brightfold-test-password | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  "$@"
  status=$?
  exit $status
' keyring "$@"
