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

# The minutes of a meeting, a plain text but for a list of links in it
# enciphered with the key "lemon", from the list's first byte.
{
  cat <<'EOF'
Minutes of the garden committee, third meeting of the spring

Present were the chair, the treasurer, and four members; two sent their
apologies. The minutes of the last meeting were read and agreed without
change, apart from the spelling of the new member's name, which is Hughes.

The treasurer reported that the seed order had come in under budget, and
that the hire of the rotavator for the lower beds would cost less than last
year if it were booked for a weekday. The committee agreed to book it for
the second Tuesday of next month, weather permitting, and to ask the members
who work from home whether one of them could be there to let the driver in.

The chair raised the question of the old shed. It leaks at the back, the
door no longer shuts, and the roof felt has come away in two places. A new
shed would cost about the same as two years of seed; mending the old one
would cost a third of that, but would have to be done again before long.
After some discussion the committee agreed to mend it this year and to put
a new shed on the list for next spring, when the grant for the path comes.

The links the members asked for at the last meeting, to the suppliers and
the council's pages, are below for those who have the key; the chair asks
that they not be passed on, since two of them are trade accounts.

Links:
EOF
  "$rkxor" --if - --of - --k lemon 2> /dev/null <<'EOF'
https://seeds.example.com/trade/account/4471/order-history
https://seeds.example.com/trade/account/4471/catalogue?season=spring
https://tools.example.org/hire/rotavator/booking?depot=north
https://council.example.gov/allotments/committee/minutes/archive
https://council.example.gov/allotments/grants/path-improvement-2027
https://timber.example.net/sheds/mending/roof-felt?size=8x6
EOF
  cat <<'EOF'

Any other business: the compost bins by the gate are full again, and the
members are asked not to add to them until they have been turned. The next
meeting will be on the first Monday of next month, in the hut as usual, at
seven o'clock. The chair thanked everyone for coming and closed the meeting.

Actions: the treasurer to book the rotavator; the chair to buy roof felt and
ask for quotes for a new shed; all members to turn the compost in their turn.
EOF
} > minutes.txt
