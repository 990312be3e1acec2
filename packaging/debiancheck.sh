#!/bin/sh
# Builds and tests the tree as Debian would, with dh and the distribution's
# flags, from a copy with packaging/debian in place (the tree itself keeps no
# debian/ folder), and runs lintian on the package.
# usage: debiancheck.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/rkxor
mkdir "$src"
(cd "$top" && git ls-files -z | xargs -0 cp --parents -t "$src")
cp -r "$here/debian" "$src/debian"
# The version and the description come from their one source each.
version=$(sed -n 's/^project(rkxor VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
"$here/changelog.sh" "$top/CHANGELOG.md" 1 "the rkxor authors <maintainers@rkxor.example>" |
  sed "1s/($version-1)/($version)/" > "$src/debian/changelog"
cp "$here/copyright" "$src/debian/copyright"
awk 'NR == 1 { print; next } { print }' "$here/description" > "$work/description"
{
  sed '/^Description:/,$d' "$src/debian/control"
  printf 'Description: '
  cat "$here/description"
} > "$work/control" && mv "$work/control" "$src/debian/control"
(cd "$src" && dpkg-buildpackage -us -uc -b > "$work/build.log" 2>&1) || { tail -60 "$work/build.log"; exit 1; }
grep -E '^[0-9]+% tests passed' "$work/build.log"
deb=$(ls "$work"/rkxor_*.deb)
# Its findings only: lintian's warning that it runs as root says nothing of the package.
findings=$(lintian --fail-on error,warning "$deb" 2>&1) || { echo "$findings"; exit 1; }
printf '%s\n' "$findings" | grep -v -e 'running with root privileges' -e '^$' || true
echo "Debian build with dh, tests and lintian: ok ($(basename "$deb"))"
