#!/usr/bin/env bash
# The pages build with Node.js 18, the distributions' own (Debian 12,
# Ubuntu 24.04), into the very files this build embedded: the pinned Node.js
# 18 of tests/packaging/node18 runs Vite over ui/ into a folder of its own,
# and the result must match the build's ui/dist byte for byte.
#
# Arguments: the source folder, the build folder.
set -euo pipefail
src="$1" build="$2"

node18=""
for candidate in "$src"/tests/packaging/node18/node_modules/node-linux-*/bin/node; do
  [ -x "$candidate" ] && node18="$candidate"
done
if [ -z "$node18" ]; then
  echo "no Node.js 18 in tests/packaging/node18: run scripts/install-deps.sh (npm ci there)" >&2
  exit 1
fi
version="$("$node18" --version)"
case "$version" in
  v18.*) ;;
  *) echo "tests/packaging/node18 holds $version, not Node.js 18" >&2; exit 1 ;;
esac
if [ ! -f "$build/ui/dist/index.html" ]; then
  echo "the build has no pages in $build/ui/dist: build it first" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "building the pages with Node.js $version"
(cd "$src/ui" && "$node18" node_modules/vite/bin/vite.js build --outDir "$out" --emptyOutDir --logLevel warn)
if ! diff -r "$build/ui/dist" "$out"; then
  echo "Node.js $version built other pages than the build's" >&2
  exit 1
fi
echo "Node.js $version built the same $(find "$out" -type f | wc -l) files as the build"
