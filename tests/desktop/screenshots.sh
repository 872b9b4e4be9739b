#!/usr/bin/env bash
# Screenshots of the desktop application under Xvfb: the popover opened from
# the tray item and the main window, with a small seeded document.
#   screenshots.sh BRIGHTFOLD_TEST_HOOKS OUT_DIR   (the program with test controls)
# Run through run_desktop_test.sh (private X server and session bus).
set -euo pipefail
app="$1" out="$2"
mkdir -p "$out"
home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
data="$home/data/io.brightfold.Brightfold"
mkdir -p "$data" "$home/config"
cat > "$data/brightfold.json" <<'JSON'
{"data": {
  "incomes": [
    {"id": "a1b2c3d4", "name": "Acme retainer", "emoji": "🚀", "amount": 1200, "cadence": "monthly",
     "active": true, "since": "2025-01-01", "payday": 1, "createdAt": "2025-01-01T09:00:00.000Z"},
    {"id": "b2c3d4e5", "name": "Pixel Icons Pro", "emoji": "🎨", "amount": 2400, "cadence": "yearly",
     "active": true, "since": "2025-03-15", "createdAt": "2025-03-15T09:00:00.000Z"},
    {"id": "c3d4e5f6", "name": "Newsletter sponsors", "emoji": "📬", "amount": 150, "cadence": "weekly",
     "active": true, "since": "2025-06-02", "createdAt": "2025-06-02T09:00:00.000Z"}
  ],
  "payments": [
    {"id": "d4e5f6a7", "incomeId": "a1b2c3d4", "amount": 1200, "note": "November retainer",
     "date": "2025-12-01", "createdAt": "2025-12-01T10:00:00.000Z"}
  ],
  "goals": [
    {"id": "e5f6a7b8", "name": "Quit the day job", "emoji": "🏝️", "metric": "mrr", "target": 5000,
     "createdAt": "2025-01-01T09:00:00.000Z"}
  ],
  "primaryGoalId": "e5f6a7b8",
  "history": [],
  "settings": {"firstLaunchDone": true, "theme": "light"}
}}
JSON

control=io.brightfold.TestControl.Shots
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" BRIGHTFOLD_TEST_CONTROL=$control \
  "$app" > "$home/app.log" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "pages loaded" "$home/app.log" 2>/dev/null && break
  sleep 0.1
done
sleep 2
call() { gdbus call --session "$@"; }
item="org.kde.StatusNotifierItem-$pid-1"

# A click on the tray item near the top right corner of the screen.
call --dest "$control" --object-path /io/brightfold/TestControl --method io.brightfold.TestControl.WarpPointer 1100 6 >/dev/null
call --dest "$item" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 1100 6 >/dev/null
sleep 2
state=$(call --dest "$control" --object-path /io/brightfold/TestControl --method io.brightfold.TestControl.WindowState popover)
read -r vis _ x y w h < <(echo "$state" | tr -d '(),' )
echo "popover: $state"
import -window root "$home/root-popover.png"
# The popover with a margin of screen around it, so its place under the click shows.
convert "$home/root-popover.png" -crop "$((w + 80))x$((h + 60))+$((x - 40))+0" +repage "$out/desktop-popover.png"

call --dest "$control" --object-path /io/brightfold/TestControl --method io.brightfold.TestControl.Eval popover \
  "return await window.webkit.messageHandlers.brightfold.postMessage({cmd: 'open_main_window', args: {}});" >/dev/null
sleep 3
state=$(call --dest "$control" --object-path /io/brightfold/TestControl --method io.brightfold.TestControl.WindowState main)
read -r vis _ x y w h < <(echo "$state" | tr -d '(),' )
echo "main: $state"
import -window root "$home/root-main.png"
convert "$home/root-main.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/desktop-main.png"
kill "$pid"
