#!/usr/bin/env bash
# The long soak run: brightfold-dev through 31 simulated days in hourly steps
# (a month end, New York's autumn clock change), with an hourly Stripe sync
# against the fake Stripe server (every seventh refused), 20,000 page calls and
# 500 editor saves. Fails on a wrong document or duty count, on a descriptor
# more at the end, or on resident memory growing by 2 MiB or more after the
# warm-up (the first tenth); prints the figures as JSON.
#
#   scripts/soak.sh [BUILD_DIR] [-- soak options: --days N --page-calls N --saves N]
#
# BUILD_DIR (default build) must hold brightfold-dev and fake_stripe_server
# (cmake --build build --target brightfold-dev fake_stripe_server), and
# tests/e2e needs its npm packages (npm ci in tests/e2e).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
if [[ $# -gt 0 && "$1" != "--" ]]; then build="$1"; shift; fi
[[ "${1:-}" == "--" ]] && shift
build="$(cd "$build" && pwd)"
export BRIGHTFOLD_DEV="$build/src/platform/dev/brightfold-dev"
[[ -x "$BRIGHTFOLD_DEV" ]] || { echo "soak: no brightfold-dev in $build" >&2; exit 1; }
cd "$root/tests/e2e"
exec node soak.mjs "$@"
