#!/usr/bin/env zsh
# Prints the matches zsh completion offers for LINE, typed in WORKDIR with
# the completion functions of COMPDIR; each match once, sorted.
# usage: zcomp.zsh COMPDIR WORKDIR LINE
zmodload zsh/zpty
compdir=$1 dir=$2 line=$3
out=$(mktemp); dump=$(mktemp -u)
zpty z zsh -f -i
zpty -w z "fpath=($compdir \$fpath); autoload -Uz compinit; compinit -u -d $dump"
zpty -w z "compadd() { local -a __m; builtin compadd -O __m \"\$@\"; print -rl -- \$__m >> $out; builtin compadd \"\$@\"; }"
zpty -w z "cd ${(q)dir}; print READY > $out.ready"
for i in {1..100}; do [[ -e $out.ready ]] && break; sleep 0.05; done
zpty -w -n z "$line"$'\t'
for i in {1..40}; do [[ -s $out ]] && break; sleep 0.05; done
sleep 0.3
zpty -d z
sort -u $out
rm -f $out $out.ready $dump
