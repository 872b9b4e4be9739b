#!/usr/bin/env bash
# Builds Brightfold (installing what it needs) and starts it: the desktop
# application `brightfold` when there is a display to show it on, otherwise
# brightfold-dev on a data folder of its own, printing the two page URLs to
# open in a browser.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Only what running needs: the test tools come with ./scripts/test.sh.
"$root/scripts/install-deps.sh" --run

app_id="$(sed -n 's/.*kAppId = "\(.*\)";.*/\1/p' "$root/src/app/app_info.hpp")"
build="$root/build"
jobs="$(nproc)"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIGHTFOLD_TESTS=OFF

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build "$build" -j "$jobs" --target brightfold
  echo "Brightfold runs in the tray; \"Quit Brightfold\" in its menu ends it."
  exec "$build/src/platform/gtk/brightfold" "$@"
fi

cmake --build "$build" -j "$jobs" --target brightfold-dev
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/${app_id}-dev"
mkdir -p "$data_dir"
echo "No display: starting brightfold-dev. Open the main page URL below in a browser (Ctrl-C stops)."
exec "$build/src/platform/dev/brightfold-dev" --data-dir "$data_dir" "$@"
