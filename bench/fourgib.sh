#!/bin/sh
# Streams a sparse file of just over 4 GiB through the tool into a FIFO and
# checks the bytes at its end: positions past 4 GiB, end to end. Prints the
# time taken; fails when a byte is wrong.
# Usage: fourgib.sh RKXOR FOLDER
set -eu
rkxor=$1
dir=$2
mkdir -p "$dir"
big=$dir/fourgib.in
fifo=$dir/fourgib.fifo
rm -f "$big" "$fifo"
trap 'rm -f "$big" "$fifo"' EXIT
hole=$(( (4 << 30) + (1 << 20) ))
printf xyz | dd of="$big" bs=1 seek=$hole conv=notrunc status=none
mkfifo "$fifo"
# The last 8 bytes: 5 zero bytes of the hole, then "xyz", each XOR the key
# byte at its position (key "abcdefg").
expected=$(python3 -c "
hole = $hole; key = b'abcdefg'
data = bytes(5) + b'xyz'
print(bytes(b ^ key[(hole - 5 + i) % 7] for i, b in enumerate(data)).hex())")
start=$(date +%s.%N)
tail -c 8 "$fifo" | xxd -p > "$dir/fourgib.tail" &
reader=$!
"$rkxor" --if "$big" --of "$fifo" --k abcdefg > /dev/null
wait $reader
end=$(date +%s.%N)
got=$(cat "$dir/fourgib.tail")
seconds=$(python3 -c "print(f'{$end - $start:.1f}')")
if [ "$got" != "$expected" ]; then
  echo "4 GiB + 1 MiB through a FIFO: wrong bytes at the end: $got, not $expected" >&2
  exit 1
fi
echo "4 GiB + 1 MiB through a FIFO: the last 8 bytes right, in $seconds s"
