#!/usr/bin/env bash
# Cold start and memory of `brightfold` next to a bare WebKitGTK window, in one
# private X server and session bus, with a fresh data folder. Rows:
#   brightfold        a usual start: tray item and popover page, main window hidden
#   brightfold-main   the very first launch: the main window and its page shown too
#   bare-webkit       the baseline, last
#   run.sh PROBE BRIGHTFOLD BARE_WEBVIEW [RUNS]
set -euo pipefail
probe="$1" app="$2" bare="$3" runs="${4:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
data="$home/data/io.brightfold.Brightfold"
mkdir -p "$data" "$home/config"
later='{"data":{"settings":{"firstLaunchDone":true}}}'
first='{"data":{"settings":{"firstLaunchDone":false}}}'
# The app prints "pages loaded" only with its test hook on; the hook adds a
# D-Bus object and nothing else. A watcher of our own stands in for the panel,
# so the app runs tray-only as on a desktop with a tray.
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  BRIGHTFOLD_TEST_CONTROL=io.brightfold.TestControl.Bench \
  "$here/../../tests/desktop/run_desktop_test.sh" \
  "$probe" "$runs" --watcher \
  -- brightfold sh -c "echo '$later' > '$data/brightfold.json' && exec '$app'" \
  -- brightfold-main sh -c "echo '$first' > '$data/brightfold.json' && exec '$app'" \
  -- bare-webkit "$bare"
