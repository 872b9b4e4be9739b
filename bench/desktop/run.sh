#!/usr/bin/env bash
# Cold start and memory of `brightfold` next to a bare WebKitGTK window, in one
# private X server and session bus, with a fresh data folder.
#   run.sh PROBE BRIGHTFOLD BARE_WEBVIEW [RUNS]
set -euo pipefail
probe="$1" app="$2" bare="$3" runs="${4:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/io.brightfold.Brightfold" "$home/config"
# Not a first launch: the main window stays hidden, as on every later start.
echo '{"data":{"settings":{"firstLaunchDone":true}}}' > "$home/data/io.brightfold.Brightfold/brightfold.json"
# The app prints "pages loaded" only with its test hook on; the hook adds a
# D-Bus object and nothing else.
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  BRIGHTFOLD_TEST_CONTROL=io.brightfold.TestControl.Bench \
  "$here/../../tests/desktop/run_desktop_test.sh" \
  "$probe" "$runs" -- brightfold "$app" -- bare-webkit "$bare"
