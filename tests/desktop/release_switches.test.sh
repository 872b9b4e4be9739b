#!/usr/bin/env bash
# The program that is installed and released carries none of the test
# controls: their names are not in it, and setting them in its environment
# changes nothing (no test object on the bus, no request to the update
# address given). The test program shows both checks can see them.
#   release_switches.test.sh BRIGHTFOLD BRIGHTFOLD_TEST_HOOKS
# Runs inside run_desktop_test.sh (Xvfb and a private session bus).
set -euo pipefail
app="$1" hooked="$2"
names=(BRIGHTFOLD_TEST_CONTROL BRIGHTFOLD_TEST_UPDATE_ENDPOINT BRIGHTFOLD_TEST_UPDATE_KEY
       BRIGHTFOLD_TEST_SHORTCUT io.brightfold.TestControl)
failed=0
for name in "${names[@]}"; do
  grep -qaF "$name" "$hooked" || { echo "FAIL: the test program lacks $name: the check sees nothing" >&2; failed=1; }
  if grep -qaF "$name" "$app"; then echo "FAIL: $app carries $name" >&2; failed=1; fi
done
[[ "$failed" == 0 ]] || exit 1

work="$(mktemp -d)"
server_pid="" app_pid=""
cleanup() {
  local pid
  for pid in "$app_pid" "$server_pid"; do
    if [[ -n "$pid" ]]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A local update address that logs every request it gets.
mkdir -p "$work/www"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/www" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  port="$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.out" | head -n1)"
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "${port:-}" ]] || { echo "FAIL: the local server did not start" >&2; exit 1; }

bus_names() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames
}

# Starts PROGRAM with every test switch set, waits until it owns its
# application name, and sets `seen` to whether a test object appeared on the
# bus.
seen=""
run_with_switches() {
  local program="$1" tag="$2" names=""
  mkdir -p "$work/$tag/home"
  HOME="$work/$tag/home" XDG_DATA_HOME="$work/$tag/home/data" XDG_CONFIG_HOME="$work/$tag/home/config" \
    BRIGHTFOLD_TEST_CONTROL="io.brightfold.TestControl.Release" \
    BRIGHTFOLD_TEST_UPDATE_ENDPOINT="http://127.0.0.1:$port/latest.json" \
    BRIGHTFOLD_TEST_UPDATE_KEY="RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3" \
    BRIGHTFOLD_TEST_SHORTCUT=portal "$program" >"$work/$tag.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 300); do
    names="$(bus_names)"
    [[ "$names" == *"'io.brightfold.Brightfold'"* ]] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: $program ended" >&2; cat "$work/$tag.log" >&2; exit 1; }
    sleep 0.1
  done
  [[ "$names" == *"'io.brightfold.Brightfold'"* ]] || { echo "FAIL: $program never started" >&2; exit 1; }
  # Time for a test object to be exported, were there one.
  sleep 2
  names="$(bus_names)"
  seen=no
  [[ "$names" == *"io.brightfold.TestControl"* ]] && seen=yes
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

run_with_switches "$hooked" hooked
[[ "$seen" == yes ]] || { echo "FAIL: the test program exported no test object" >&2; exit 1; }
# The test program may ask the update address from the environment at start;
# the released one must not ask it at all.
asked_before="$(grep -c "GET" "$work/server.log" || true)"
run_with_switches "$app" released
[[ "$seen" == no ]] || { echo "FAIL: $app exported the test object" >&2; exit 1; }
if [[ "$(grep -c "GET" "$work/server.log" || true)" != "$asked_before" ]]; then
  echo "FAIL: $app asked the update address from the environment:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
echo "release_switches: none of ${#names[@]} test switch names in $app, and setting them changed nothing"
