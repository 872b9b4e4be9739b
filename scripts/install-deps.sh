#!/usr/bin/env bash
# Installs what Brightfold needs, skipping what is already there:
#   install-deps.sh         everything the test command needs: the Debian
#                           packages of deps/apt/*.txt and deps/apt/test/*.txt,
#                           and the npm packages of every package-lock.json
#   install-deps.sh --run   only what building and running the app needs:
#                           deps/apt/*.txt and the pages' npm packages (ui/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mode=all
case "${1:-}" in
  --run) mode=run ;;
  "") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

lists=("$root"/deps/apt/*.txt)
if [ "$mode" = all ]; then
  shopt -s nullglob
  lists+=("$root"/deps/apt/test/*.txt)
  shopt -u nullglob
fi

mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js and npm: any installation recent enough will do (some machines
# carry a build that bundles npm and conflicts with Debian's separate npm
# package). The pages' build tools run on the distributions' own Node.js 18
# (Ubuntu 24.04 ships 18.19, Debian 12 18.20).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 18 || (a === 18 && b >= 19) ? 0 : 1)'; then
  echo "Building the pages needs Node.js 18.19 or newer; this machine has $(node --version)." >&2
  echo "Install your distribution's nodejs package (Debian 12 and Ubuntu 24.04 ship one recent enough) and run this again." >&2
  exit 1
fi

# npm packages, exactly as locked: the pages' for running, every lock's for
# the tests.
if [ "$mode" = run ]; then
  locks=("$root/ui/package-lock.json")
else
  mapfile -t locks < <(find "$root" -name package-lock.json -not -path '*/node_modules/*')
fi
for lock in "${locks[@]}"; do
  dir="$(dirname "$lock")"
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
