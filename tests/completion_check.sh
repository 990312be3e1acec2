#!/bin/sh
# Exercises the installed completions in their own shells: the options, file
# names after --if, --of and --kf (names with blanks kept whole, --if=FILE
# too), nothing after --k, and --if and --of offered again (several messages).
# usage: completion_check.sh SHARE   (the installed share folder)
set -eu
share=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/my file.txt" "$work/other.bin"
# The shells keep their settings and histories here, not in the user's home.
mkdir "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state"

fail() { echo "$1 completion: $2"; exit 1; }

# bash: the completion function, called as bash calls it.
got=$(cd "$work" && bash -c '
  . "$1"
  show() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _rkxor; printf "%s|" "${COMPREPLY[@]}"; echo; }
  show rkxor --i
  show rkxor --if my
  show rkxor --if = my
  show rkxor --k ""
  show rkxor --klen ""
  show rkxor --kf o
  show rkxor --crack --if a --i
' completion "$share/bash-completion/completions/rkxor")
want="--if|--ix|
my file.txt|
my file.txt|
|
|
other.bin|
--if|--ix|"
[ "$got" = "$want" ] || fail bash "got $got"
echo "bash completion: ok"

# zsh: typed at an interactive shell on a pseudo-terminal.
z() { zsh "$here/zcomp.zsh" "$share/zsh/vendor-completions" "$work" "$1" | grep -v '^$' | tr '\n' '|'; }
[ "$(z 'rkxor --i')" = "--if|--ix|" ] || fail zsh "options: $(z 'rkxor --i')"
z 'rkxor --if my' | grep -q '^my file.txt|' || fail zsh "after --if: $(z 'rkxor --if my')"
z 'rkxor --if=my' | grep -q '^my file.txt|' || fail zsh "after --if=: $(z 'rkxor --if=my')"
z 'rkxor --kf ' | grep -q 'other.bin' || fail zsh "after --kf: $(z 'rkxor --kf ')"
[ -z "$(z 'rkxor --k ')" ] || fail zsh "after --k: $(z 'rkxor --k ')"
[ "$(z 'rkxor --c')" = "--crack|--crib|--cx|" ] || fail zsh "options: $(z 'rkxor --c')"
[ "$(z 'rkxor --crack --if a --of b --i')" = "--if|--ix|" ] || fail zsh "again: $(z 'rkxor --crack --if a --of b --i')"
echo "zsh completion: ok"

# fish: its own completion query.
f() { (cd "$work" && fish -N -c "source '$share/fish/vendor_completions.d/rkxor.fish'; complete -C'$1'") | cut -f1 | tr '\n' '|'; }
[ "$(f 'rkxor --i')" = "--if|--ix|" ] || fail fish "options: $(f 'rkxor --i')"
[ "$(f 'rkxor --if my')" = "my file.txt|" ] || fail fish "after --if: $(f 'rkxor --if my')"
[ "$(f 'rkxor --if=my')" = "--if=my file.txt|" ] || fail fish "after --if=: $(f 'rkxor --if=my')"
[ "$(f 'rkxor --kf o')" = "other.bin|" ] || fail fish "after --kf: $(f 'rkxor --kf o')"
[ -z "$(f 'rkxor --k ')" ] || fail fish "after --k: $(f 'rkxor --k ')"
[ -z "$(f 'rkxor --klen ')" ] || fail fish "after --klen: $(f 'rkxor --klen ')"
[ "$(f 'rkxor --crack --if a --of b --i')" = "--if|--ix|" ] || fail fish "again: $(f 'rkxor --crack --if a --of b --i')"
echo "fish completion: ok"
