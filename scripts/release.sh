#!/usr/bin/env bash
# Builds a release: the application tarball and the .deb, both signed with
# minisign, and the update manifest that offers them.
#
#   scripts/release.sh --secret-key release.key --public-key release.pub \
#       --base-url https://brightfold.io/brightfold [--out dist] [--notes TEXT] [--build-dir DIR]
#       [--no-build]
#
# The public key is built into the application (BRIGHTFOLD_UPDATE_PUBLIC_KEY);
# the secret key never enters the project. minisign asks for the key's
# password unless the key has none. --no-build packs the build folder as it
# is (`brightfold` already built there), for checking the packaging; it
# refuses a build with another update key. See docs/updates.md.
set -euo pipefail

usage() {
  sed -n '4,7p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

secret_key="" public_key="" base_url="" out="dist" notes="" build_dir="build-release" build=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --secret-key) secret_key="${2:-}"; shift 2 ;;
    --public-key) public_key="${2:-}"; shift 2 ;;
    --base-url) base_url="${2:-}"; shift 2 ;;
    --out) out="${2:-}"; shift 2 ;;
    --notes) notes="${2:-}"; shift 2 ;;
    --build-dir) build_dir="${2:-}"; shift 2 ;;
    --no-build) build=0; shift ;;
    *) usage ;;
  esac
done
[[ -n "$secret_key" && -n "$public_key" && -n "$base_url" ]] || usage
[[ -r "$secret_key" ]] || { echo "release: cannot read the secret key $secret_key" >&2; exit 1; }
[[ -r "$public_key" ]] || { echo "release: cannot read the public key $public_key" >&2; exit 1; }
case "$base_url" in
  https://*|http://127.0.0.1[:/]*) ;;
  *) echo "release: the base address must be https://" >&2; exit 1 ;;
esac
command -v minisign >/dev/null || { echo "release: minisign is not installed (apt-get install minisign)" >&2; exit 1; }

root="$(cd "$(dirname "$0")/.." && pwd)"
key_text="$(base64 -w0 "$public_key")"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

case "$(uname -m)" in
  x86_64) target=linux-x86_64 deb_arch=amd64 ;;
  aarch64) target=linux-aarch64 deb_arch=arm64 ;;
  *) echo "release: unsupported machine $(uname -m)" >&2; exit 1 ;;
esac

# 1. The application, with the public key built in. The build type is the
# one the tests run (-O2); the packaging below strips the debug information.
# Nothing of the tests is needed to make a release.
if [[ "$build" == 1 ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRIGHTFOLD_TESTS=OFF -DBRIGHTFOLD_TEST_HOOKS=OFF -DBRIGHTFOLD_UPDATE_PUBLIC_KEY="$key_text"
  cmake --build "$build_dir" --target brightfold
fi
[[ -r "$build_dir/CMakeCache.txt" ]] || { echo "release: no build in $build_dir" >&2; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
[[ -n "$version" ]] || { echo "release: no project version in the build" >&2; exit 1; }
built_key="$(sed -n 's/^BRIGHTFOLD_UPDATE_PUBLIC_KEY:STRING=//p' "$build_dir/CMakeCache.txt")"
if [[ -z "$built_key" ]]; then
  echo "release: warning: the build in $build_dir has no update key; it will not install updates" >&2
elif [[ "$built_key" != "$key_text" ]]; then
  echo "release: the build in $build_dir has another update key built in" >&2
  exit 1
fi

# The test controls exist only in the desktop tests' program: a program that
# names one of them is never released.
refuse_test_switches() {
  local name
  for name in BRIGHTFOLD_TEST_CONTROL BRIGHTFOLD_TEST_UPDATE_ENDPOINT BRIGHTFOLD_TEST_UPDATE_KEY \
              BRIGHTFOLD_TEST_SHORTCUT io.brightfold.TestControl; do
    if grep -qaF "$name" "$1"; then
      echo "release: $2 carries the test switch $name" >&2
      exit 1
    fi
  done
}

# 2. The tarball: the installed tree with the program at bin/brightfold.
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build_dir" --prefix /app --strip
refuse_test_switches "$stage/app/bin/brightfold" "the program"
tarball="brightfold-$version-$target.tar.gz"
tar --owner=0 --group=0 --numeric-owner -czf "$out/$tarball" -C "$stage/app" .

# 3. The Debian package.
(cd "$build_dir" && cpack -G DEB -B "$stage/deb" >/dev/null)
deb_src="$(ls "$stage"/deb/*.deb | head -n1)"
dpkg-deb -x "$deb_src" "$stage/deb-tree"
refuse_test_switches "$stage/deb-tree/usr/bin/brightfold" "the .deb"
deb="brightfold_${version}_${deb_arch}.deb"
cp "$deb_src" "$out/$deb"

# 4. Signatures (prehashed, with the file named in the trusted comment).
for file in "$tarball" "$deb"; do
  rm -f "$out/$file.minisig"
  minisign -S -s "$secret_key" -m "$out/$file" -x "$out/$file.minisig" \
    -t "brightfold $version $file"
  minisign -V -p "$public_key" -m "$out/$file" -x "$out/$file.minisig" >/dev/null
done

# 5. The manifest.
python3 - "$out/latest.json" "$version" "$notes" "$target" "$base_url" "$tarball" "$deb" "$out" <<'PY'
import base64, datetime, json, sys
path, version, notes, target, base, tarball, deb, out = sys.argv[1:]
sig = lambda name: base64.b64encode(open(f"{out}/{name}.minisig", "rb").read()).decode()
manifest = {
    "version": version,
    "notes": notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {
        target: {
            "url": f"{base.rstrip('/')}/{tarball}",
            "signature": sig(tarball),
            "deb": {"url": f"{base.rstrip('/')}/{deb}", "signature": sig(deb)},
        }
    },
}
with open(path, "w") as f:
    json.dump(manifest, f, indent=2)
    f.write("\n")
PY
echo "release: $out/$tarball, $out/$deb and $out/latest.json for version $version"
