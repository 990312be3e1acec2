#!/bin/sh
# Builds and tests the tree as Debian would, with dh and the distribution's
# flags and shared libraries, and runs lintian on the package.
# usage: debiancheck.sh OUT
set -eu
here=$(cd "$(dirname "$0")" && pwd)
deb=$(RKXOR_STATIC_RUNTIME=OFF "$here/builddeb.sh" "$1")
grep -E '^[0-9]+% tests passed' "$1/deb-build.log"
sh "$here/lintian.sh" "$deb" "$1"
echo "Debian build with dh, tests and lintian: ok ($(basename "$deb"))"
