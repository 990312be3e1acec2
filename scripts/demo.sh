#!/bin/sh
# Enciphers a sample file with a generated key, deciphers it with the
# announced key and shows that the round trip is exact.
set -eu
rkxor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'Attack at dawn.\nBytes of every kind travel too: \000\001\177\377\n' > message.txt

show() { printf '\n$ %s\n' "$*"; }

show rkxor --if message.txt --of message.hex --ox
"$rkxor" --if message.txt --of message.hex --ox | tee console.txt
key=$(sed -n 's/^No key provided, using generated key //p' console.txt)

show cat message.hex
cat message.hex; echo

show rkxor --if message.hex --ix --of decoded.txt --k "$key"
"$rkxor" --if message.hex --ix --of decoded.txt --k "$key"

show cmp message.txt decoded.txt
cmp message.txt decoded.txt
echo "Round trip exact: decoded.txt is message.txt, byte for byte."
