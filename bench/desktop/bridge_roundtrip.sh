#!/usr/bin/env bash
# Round trips of the desktop app's command bridge (the page's script message
# to the host and its reply), next to the other trip a page makes to the host
# process: a fetch of a small file from the app's own scheme. Both are timed
# inside the popover's page, alternating one batch of each per round; medians
# in ms.
#   bridge_roundtrip.sh BRIGHTFOLD [ROUNDS]   (ROUNDS batches of 25 each)
set -euo pipefail
app="$1" rounds="${2:-40}"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
data="$home/data/io.brightfold.Brightfold"
mkdir -p "$data" "$home/config"
echo '{"data":{"settings":{"firstLaunchDone":true}}}' >"$data/brightfold.json"
name=io.brightfold.TestControl.BridgeBench

# The page-side timing loop: the body of an async function.
# The page-side timing loop: the body of an async function. The page's clock
# is coarse (1 ms), so each sample is a batch of round trips, one after the
# other, divided by its size.
read -r -d '' timing <<JS || true
const post = async (cmd) => JSON.parse(await window.webkit.messageHandlers.brightfold.postMessage(JSON.stringify({cmd, args: {}})));
const fetchOne = async () => (await fetch('favicon.ico')).arrayBuffer();
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
const batch = 25;
const time = async (once) => { const t = performance.now(); for (let i = 0; i < batch; i++) await once(); return (performance.now() - t) / batch; };
const bridge = [], fetchFloor = [];
await time(() => post('clock_now')); await time(fetchOne);
const reply = await post('clock_now');
if (!reply.ok) throw new Error(reply.error);
for (let i = 0; i < ${rounds}; i++) {
  bridge.push(await time(() => post('clock_now')));
  fetchFloor.push(await time(fetchOne));
}
return {bridge: median(bridge), floor: median(fetchFloor)};
JS

cat >"$home/measure.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
"$APP" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  state=$(gdbus call --session --dest "$NAME" --object-path /io/brightfold/TestControl \
            --method io.brightfold.TestControl.PageState popover 2>/dev/null || true)
  [[ "$state" == "(true,"* ]] && break
  sleep 0.2
done
gdbus call --session --dest "$NAME" --object-path /io/brightfold/TestControl \
  --method io.brightfold.TestControl.Eval popover "$TIMING"
SH
chmod +x "$home/measure.sh"

out=$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  BRIGHTFOLD_TEST_CONTROL="$name" NAME="$name" APP="$app" TIMING="$timing" \
  "$here/../../tests/desktop/run_desktop_test.sh" "$home/measure.sh")
json=$(sed -E "s/^\('(.*)',\)$/\1/" <<<"$out")
python3 - "$json" "$rounds" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
print(f"desktop bridge, clock_now   {r['bridge']:7.3f} ms  (median of {sys.argv[2]} batches)")
print(f"page fetch from the host    {r['floor']:7.3f} ms")
print(f"ratio bridge / fetch: {r['bridge'] / r['floor']:.2f}x")
PY
