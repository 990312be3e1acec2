#!/bin/sh
# Builds the Debian package of an rkxor build folder, as Debian's own are:
# stripped, with the copyright, the changelogs, md5sums and the libraries it
# needs and embeds.
# usage: makedeb.sh BUILD   (writes BUILD/rkxor_VERSION-REVISION_ARCH.deb)
# The maintainer comes from DEBFULLNAME and DEBEMAIL, as with Debian's tools.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
revision=1
version=$(sed -n 's/^project(rkxor VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
arch=$(dpkg --print-architecture)
maintainer="${DEBFULLNAME:-the rkxor authors} <${DEBEMAIL:-maintainers@rkxor.example}>"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root

DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/rkxor"
doc=$root/usr/share/doc/rkxor
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
gzip -9 -n -c "$top/CHANGELOG.md" > "$doc/changelog.gz"
"$here/changelog.sh" "$top/CHANGELOG.md" "$revision" "$maintainer" | gzip -9 -n > "$doc/changelog.Debian.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/rkxor"

# The shared libraries it needs, and what it has linked in (libstdc++ and
# Boost.Program_options, when built with RKXOR_STATIC_RUNTIME).
mkdir -p "$stage/debian" "$root/DEBIAN"
printf 'Source: rkxor\n\nPackage: rkxor\nArchitecture: any\n' > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O "$root/usr/bin/rkxor" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
builtusing=""
if ! objdump -p "$root/usr/bin/rkxor" | grep -q 'NEEDED.*libstdc++'; then
  builtusing=$(dpkg-query -W -f='${source:Package} (= ${source:Version}), ' \
    libboost-program-options1.74-dev "libstdc++-$(gcc -dumpversion | cut -d. -f1)-dev" | sed 's/, $//')
fi
size=$(du -k -s "$root" | cut -f1)
{
  echo "Package: rkxor"
  echo "Version: $version-$revision"
  echo "Architecture: $arch"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $size"
  echo "Depends: $depends"
  [ -z "$builtusing" ] || echo "Built-Using: $builtusing"
  echo "Section: utils"
  echo "Priority: optional"
  printf 'Description: '
  cat "$here/description"
} > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k 2) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb="$build/rkxor_${version}-${revision}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "$deb"
