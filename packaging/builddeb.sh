#!/bin/sh
# Builds the Debian package the one way, with dh and packaging/debian, from
# a copy of the tree (which keeps no debian/ folder of its own), and copies
# it to OUT. DEB_BUILD_OPTIONS is honoured (nocheck skips the tests);
# RKXOR_STATIC_RUNTIME=ON links libstdc++ and Boost.Program_options into the
# binary and records them in Built-Using. The maintainer comes from
# DEBFULLNAME and DEBEMAIL, as with Debian's tools.
# usage: builddeb.sh OUT   (prints the package's path; the build log is OUT/deb-build.log)
set -eu
mkdir -p "$1"
out=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
maintainer="${DEBFULLNAME:-the rkxor authors} <${DEBEMAIL:-maintainers@rkxor.example}>"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/rkxor
mkdir "$src"
(cd "$top" && git ls-files -z | xargs -0 cp --parents -t "$src")
cp -r "$here/debian" "$src/debian"
# The version, the description and the maintainer come from their one source each.
# A native package: its version is the project's, without a Debian revision.
version=$(sed -n 's/^project(rkxor VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
"$here/changelog.sh" "$top/CHANGELOG.md" 1 "$maintainer" |
  sed "s/^rkxor (\([0-9.]*\)-1)/rkxor (\1)/" > "$src/debian/changelog"
[ -n "$version" ] && head -1 "$src/debian/changelog" | grep -q "($version)"
cp "$here/copyright" "$src/debian/copyright"
{
  sed -e '/^Description:/,$d' -e "s/^Maintainer: .*/Maintainer: $maintainer/" "$src/debian/control"
  printf 'Description: '
  cat "$here/description"
} > "$work/control" && mv "$work/control" "$src/debian/control"
log=$out/deb-build.log
# As many jobs as processors, where DEB_BUILD_OPTIONS does not say (-J).
(cd "$src" && dpkg-buildpackage -us -uc -b -Jauto > "$log" 2>&1) || { tail -60 "$log"; exit 1; }
for deb in "$work"/rkxor_*.deb; do
  cp "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
