#!/bin/sh
# Installs into a temporary DESTDIR and runs what was installed; as root in CI,
# also installs the Debian package, runs rkxor from the PATH and removes it.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The installed binary, manual page and completion.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local > /dev/null
root=$work/root/usr/local
test -x "$root/bin/rkxor"
zcat "$root/share/man/man1/rkxor.1.gz" | grep -q "^.TH RKXOR 1"
test -f "$root/share/bash-completion/completions/rkxor"
[ "$(echo hello | "$root/bin/rkxor" --k key | tail -n 1)" = 030015070a ]
printf 'key' > "$work/key"
[ "$(echo hello | "$root/bin/rkxor" --kf "$work/key" | tail -n 1)" = 030015070a ]
echo "install into DESTDIR: ok"

# The completion offers the options, and file names after --if, --of and --kf.
touch "$work/sample.txt"
words=$(cd "$work" && bash -c '
  . "$1"
  COMP_WORDS=(rkxor --k); COMP_CWORD=1; _rkxor; echo "${COMPREPLY[*]}"
  COMP_WORDS=(rkxor --kf sam); COMP_CWORD=2; _rkxor; echo "${COMPREPLY[*]}"
' completion "$root/share/bash-completion/completions/rkxor")
[ "$words" = "--k --kf --kx
sample.txt" ] || { echo "completion gave: $words"; exit 1; }
echo "bash completion: ok"

if [ "$(id -u)" = 0 ] && [ -n "${CI:-}" ]; then
  deb=$(ls "$build"/rkxor_*.deb)
  dpkg -i "$deb" > /dev/null
  trap 'dpkg -r rkxor > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
  dpkg -s rkxor | grep '^Depends:.*libboost-program-options' > /dev/null
  [ "$(command -v rkxor)" = /usr/bin/rkxor ]
  [ "$(echo hello | rkxor --k key | tail -n 1)" = 030015070a ]
  test -f /usr/share/man/man1/rkxor.1.gz
  dpkg -r rkxor > /dev/null
  ! command -v rkxor > /dev/null
  echo "Debian package: installed, ran and removed: ok"
fi
