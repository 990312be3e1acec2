#!/bin/sh
# Makes the files that the README's key-recovery examples read, here in
# examples/: each a plaintext written below, or made, enciphered with the
# key the README recovers. noise.bin is random bytes, and the plaintext of
# head.xor the head of a program built here, so those two differ each time
# they are made; the others are the same byte for byte.
# usage: sh examples/make.sh build/rkxor
set -eu
rkxor=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")"

# A letter, enciphered with the key "secret key 42".
"$rkxor" --if - --of secret.xor --k 'secret key 42' > /dev/null <<'EOF'
Dear Sam,

Thank you for the books, which came on Tuesday in a box far too large for
them; the cat has taken the box, and I have taken the books. I have read
the first two already. The one about the lighthouse keepers is the better
of the pair, though I could have done with fewer storms and more of the
keepers themselves, who are the only people in it I would like to meet.

The garden is a mess after the wind last week. Half the beans are down and
the apple tree has lost a branch, but the roses do not seem to have noticed
anything at all. Tom says he will come over on Saturday to help me clear
it, if the weather holds, and I have promised him lunch and the rest of the
cake you sent at Easter, which keeps better than either of us expected.

Write when you can, and tell me how the new job is going.

With love,
Ann
EOF

# Random bytes, which no key reads.
head -c 4096 /dev/urandom > noise.bin

# A flag line, enciphered with the key "k3Y!q".
printf 'Well done, your flag: flag{xor_is_not_encryption}\n' |
  "$rkxor" --if - --of flag.xor --k 'k3Y!q' > /dev/null

# Some sayings, enciphered with the key "Key"; the word "password" is not in them.
"$rkxor" --if - --of zen.xor --k Key > /dev/null <<'EOF'
A tool should do one thing, and say plainly when it cannot.
What is written down is remembered; what is only said is argued about.
A small file read twice is cheaper than a large one kept in memory.
The error you print today is the bug report you do not get tomorrow.
Quiet success is still success; noisy success is a second job.
If two readings look alike, ask for more text before you choose.
Names are for people, numbers are for machines; give each what it reads.
A test that never fails has never been asked a question.
Leave the file as you found it, or leave it better, never half done.
The shortest way to a fast program starts from a correct one.
EOF

# The first KiB of an executable, a program that does nothing built here,
# enciphered with the key 9c 00 31 d7 42.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int main() { return 0; }' | c++ -x c++ -O2 -o "$work/empty" -
head -c 1024 "$work/empty" | "$rkxor" --if - --of head.xor --k 9c0031d742 --kx > /dev/null

# Three notes, each enciphered from the start of the one key "Tuesday9".
"$rkxor" --if - --of note1.xor --k Tuesday9 > /dev/null <<'EOF2'
The boiler man comes on Monday between eight and noon. Leave the side gate
open and keep the dog in the kitchen until he has gone.
EOF2
"$rkxor" --if - --of note2.xor --k Tuesday9 > /dev/null <<'EOF2'
Choir practice is moved to the church hall this week, as the vestry roof is
being mended. Bring the new music and a warm jumper.
EOF2
"$rkxor" --if - --of note3.xor --k Tuesday9 > /dev/null <<'EOF2'
The library books are due back on the fifth. Two are on the shelf by the
door; the third is under the sofa, where the cat put it.
EOF2
