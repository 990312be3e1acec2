#!/bin/sh
# Installs into a temporary DESTDIR, runs what was installed, exercises the
# completions and uninstalls; checks the package with lintian and the
# binary's hardening. As root in CI, also installs the Debian package, runs
# rkxor from the PATH and removes it.
# usage: install_check.sh BUILD MAKE
set -eu
build=$1
make=${2:-make}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The installed binary, manual page and completions.
$make -s -C "$here/.." install DESTDIR="$work/root" PREFIX=/usr/local BUILD="$build" > /dev/null
root=$work/root/usr/local
test -x "$root/bin/rkxor"
zcat "$root/share/man/man1/rkxor.1.gz" | grep -q "^.TH RKXOR 1 [0-9-]* \"rkxor $("$root/bin/rkxor" --version | sed -n '1s/rkxor //p')\""
[ "$(echo hello | "$root/bin/rkxor" --k key | tail -n 1)" = 030015070a ]
printf 'key' > "$work/key"
[ "$(echo hello | "$root/bin/rkxor" --kf "$work/key" | tail -n 1)" = 030015070a ]
echo "install into DESTDIR: ok"
sh "$here/completion_check.sh" "$root/share"

# Uninstalling leaves no file behind, nor a folder the install made; one
# that was there before stays.
$make -s -C "$here/.." uninstall DESTDIR="$work/root" PREFIX=/usr/local BUILD="$build" > /dev/null
left=$(find "$work/root" -mindepth 1)
[ -z "$left" ] || { echo "uninstall left: $left"; exit 1; }
mkdir -p "$work/kept/usr/local/share/man"
$make -s -C "$here/.." install DESTDIR="$work/kept" PREFIX=/usr/local BUILD="$build" > /dev/null
$make -s -C "$here/.." uninstall DESTDIR="$work/kept" PREFIX=/usr/local BUILD="$build" > /dev/null
left=$(cd "$work/kept" && find . -mindepth 1)
[ "$left" = "$(printf './usr\n./usr/local\n./usr/local/share\n./usr/local/share/man')" ] ||
  { echo "uninstall left or took: $left"; exit 1; }
echo "uninstall: ok"

# The package: lintian finds nothing, and the binary is hardened.
deb=$(ls "$build"/rkxor_*.deb)
sh "$here/../packaging/lintian.sh" "$deb" "$build"
dpkg-deb -x "$deb" "$work/deb"
bin=$work/deb/usr/bin/rkxor
readelf -h "$bin" | grep -q 'Type: *DYN' || { echo "not PIE"; exit 1; }
readelf -d "$bin" | grep -q 'BIND_NOW' || { echo "no immediate binding"; exit 1; }
readelf -lW "$bin" | grep -q 'GNU_RELRO' || { echo "no RELRO"; exit 1; }
readelf -sW --dyn-syms "$bin" | grep -q '__stack_chk_fail' || { echo "no stack protector"; exit 1; }
! readelf -S "$bin" | grep -q '\.symtab' || { echo "not stripped"; exit 1; }
echo "Debian package: lintian clean; PIE, RELRO, BIND_NOW, stack protector, stripped: ok"

if [ "$(id -u)" = 0 ] && [ -n "${CI:-}" ]; then
  dpkg -i "$deb" > /dev/null
  trap 'dpkg -r rkxor > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
  [ "$(command -v rkxor)" = /usr/bin/rkxor ]
  [ "$(echo hello | rkxor --k key | tail -n 1)" = 030015070a ]
  test -f /usr/share/man/man1/rkxor.1.gz
  test -f /usr/share/doc/rkxor/copyright
  dpkg -r rkxor > /dev/null
  ! command -v rkxor > /dev/null
  echo "Debian package: installed, ran and removed: ok"
fi
