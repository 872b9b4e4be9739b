#!/usr/bin/env bash
# The Debian package as a distribution's checkers see it: CPack packs this
# build into a folder of its own, then
#   - lintian finds no error and no warning (what it still reports is
#     overridden in packaging/debian/lintian-overrides, each with its reason);
#   - desktop-file-validate passes the desktop entry;
#   - appstreamcli validate --pedantic passes the metainfo (--no-net: the
#     screenshots' addresses are not fetched);
#   - the man page lists exactly the options of `brightfold --help-all`, and
#     `brightfold --version` prints the project's version;
#   - the package's version, the changelog's newest entry and the metainfo's
#     newest release agree, and so do the two dates.
#
# Arguments: the build folder, the project's version.
set -euo pipefail
build="$1" version="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work"/cpack/*.deb)"
dpkg-deb -x "$deb" "$work/root"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

echo "== lintian $(basename "$deb")"
# As root lintian only adds that it would rather not run so.
status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit status $status)"

echo "== desktop-file-validate"
desktop-file-validate "$work/root/usr/share/applications/io.brightfold.Brightfold.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"

echo "== appstreamcli validate --pedantic"
appstreamcli validate --pedantic --no-net "$work/root/usr/share/metainfo/io.brightfold.Brightfold.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"

echo "== man page and --help-all"
program="$work/root/usr/bin/brightfold"
options() { grep -oE -- '(^|[^a-z-])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u; }
"$program" --help-all | options >"$work/help.txt"
zcat "$work/root/usr/share/man/man1/brightfold.1.gz" | grep -E '^\.(B|BR|BI|IR) ' | sed 's/\\-/-/g' |
  options >"$work/man.txt"
diff -u --label "brightfold --help-all" --label "brightfold(1)" "$work/help.txt" "$work/man.txt" ||
  fail "the man page and --help-all list other options"
printed="$("$program" --version)"
[ "$printed" = "brightfold $version" ] || fail "--version prints \"$printed\", not \"brightfold $version\""

echo "== versions and dates"
package_version="$(dpkg-deb -f "$deb" Version)"
changelog_top="$(zcat "$work/root/usr/share/doc/brightfold/changelog.gz" | head -n1)"
changelog_version="$(sed -n 's/^brightfold (\([^)]*\)).*/\1/p' <<<"$changelog_top")"
changelog_date="$(zcat "$work/root/usr/share/doc/brightfold/changelog.gz" | sed -n 's/^ -- .*>  //p' | head -n1)"
metainfo="$work/root/usr/share/metainfo/io.brightfold.Brightfold.metainfo.xml"
release="$(grep -m1 -oE '<release version="[^"]+" date="[^"]+"' "$metainfo")"
release_version="$(sed -E 's/.*version="([^"]+)".*/\1/' <<<"$release")"
release_date="$(sed -E 's/.*date="([^"]+)".*/\1/' <<<"$release")"
for pair in "package:$package_version" "changelog:$changelog_version" "metainfo:$release_version"; do
  [ "${pair#*:}" = "$version" ] || fail "the ${pair%%:*} says version ${pair#*:}, the project $version"
done
[ "$(date -u -d "$changelog_date" +%F 2>/dev/null)" = "$release_date" ] ||
  fail "the changelog's newest entry is dated \"$changelog_date\", the metainfo's release $release_date"

exit "$failed"
