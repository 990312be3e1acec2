#!/bin/sh
# Runs lintian on a package and fails on any error or warning it finds,
# keeping its temporary folders (mldbm-elf-*) inside OUT, which it removes.
# usage: lintian.sh DEB OUT
set -eu
tmp=$2/lintian-tmp
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
# Its findings only: lintian's warning that it runs as root says nothing of the package.
findings=$(TMPDIR=$(cd "$tmp" && pwd) lintian --fail-on error,warning "$1" 2>&1) || { echo "$findings"; exit 1; }
printf '%s\n' "$findings" | grep -v -e 'running with root privileges' -e '^$' || true
