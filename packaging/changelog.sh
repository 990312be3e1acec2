#!/bin/sh
# Writes the Debian changelog made from CHANGELOG.md (Keep a Changelog form)
# to standard output: one entry per release, newest first; changes not
# released yet ("## [Unreleased]") have none.
# usage: changelog.sh CHANGELOG.md REVISION "MAINTAINER <MAIL>"
set -eu
awk -v revision="$2" -v maintainer="$3" '
  function close_entry() {
    if (version != "") {
      cmd = "date -R -u -d " date "T12:00:00Z"
      cmd | getline stamp
      close(cmd)
      printf "\n -- %s  %s\n\n", maintainer, stamp
    }
  }
  /^## \[Unreleased\]/ {
    close_entry()
    version = ""  # not released: no entry of its own
    next
  }
  /^## \[/ {
    close_entry()
    version = $2; gsub(/[][]/, "", version)
    date = $4
    printf "rkxor (%s-%s) unstable; urgency=medium\n\n", version, revision
    next
  }
  version == "" { next }
  /^### / { next }
  /^- / { printf "  * %s\n", substr($0, 3); next }
  /^  [^ ]/ { sub(/^  /, "    "); print; next }
  END { close_entry() }
' "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
