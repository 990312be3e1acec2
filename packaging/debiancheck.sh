#!/bin/sh
# Builds and tests the tree as Debian would, with dh and the distribution's
# flags and shared libraries, and runs lintian on the package
# (DEB_BUILD_OPTIONS=nocheck leaves the tests out, as Debian's tools do).
# usage: debiancheck.sh OUT
set -eu
here=$(cd "$(dirname "$0")" && pwd)
deb=$(RKXOR_STATIC_RUNTIME=OFF "$here/builddeb.sh" "$1")
tested=", tests"
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) tested="" ;;
  *) grep -E '^[0-9]+% tests passed' "$1/deb-build.log" ;;
esac
sh "$here/lintian.sh" "$deb" "$1"
echo "Debian build with dh$tested and lintian: ok ($(basename "$deb"))"
