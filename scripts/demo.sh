#!/bin/sh
# Shows a sample message, enciphers it with a generated key, shows the
# ciphertext, recovers the key from the ciphertext alone and checks that
# what it deciphers to is the message, byte for byte.
# usage: demo.sh RKXOR
set -eu
rkxor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > sample.txt <<'EOF'
Meet me by the old mill at half past nine, and bring the map we drew last
summer. The river has risen since the rain, so the stones we used to cross
on are under water now; take the long way round by the bridge, and keep to
the path where the ground is firm. If anyone asks, say that you are out to
look for the dog, who ran off again this morning and has not come home. I
will wait until ten, and if you have not come by then I will know that
something kept you, and we can try again on Sunday when the market is on
and nobody will notice two more people walking along the water.
EOF

show() { printf '\n$ %s\n' "$*"; }

echo "A sample message, $(wc -c < sample.txt) bytes:"
show cat sample.txt
cat sample.txt

show rkxor --if sample.txt --of sample.xor
"$rkxor" --if sample.txt --of sample.xor | tee console.txt
key=$(sed -n 's/^No key provided, using generated key //p' console.txt)

printf '\nIts ciphertext, the first 64 bytes in hex:\n'
show od -A d -t x1 -N 64 sample.xor
od -A d -t x1 -N 64 sample.xor

printf '\nThe key recovered from the ciphertext alone, and the message deciphered with it:\n'
show rkxor --if sample.xor --of recovered.txt --crack
"$rkxor" --if sample.xor --of recovered.txt --crack | tee console.txt
grep -q "^Recovered key (11 bytes): [0-9a-f]* (\"$key\")\$" console.txt ||
  { echo "demo: the key recovered is not $key" >&2; exit 1; }

show cmp sample.txt recovered.txt
cmp sample.txt recovered.txt
echo "Round trip exact: the key recovered is the key generated, $key, and recovered.txt is sample.txt, byte for byte."
