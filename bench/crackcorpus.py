#!/usr/bin/env python3
"""Builds the corpus the key-recovery accuracy benchmark tests on, from files
any Debian machine has and none that the models learn from (see
scripts/makemodels.py): English prose from the compressed documentation in
/usr/share/doc (changelogs, READMEs, NEWS; never copyright files), and whole
executables of 64 KiB to 1 MiB from /usr/bin.

usage: crackcorpus.py DIR   (writes DIR/english.txt and DIR/exec/*)
"""
import glob
import gzip
import os
import sys


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "exec"), exist_ok=True)
    text = bytearray()
    for p in sorted(glob.glob("/usr/share/doc/*/*.gz")):
        name = os.path.basename(p).lower()
        if "copyright" in name or not any(w in name for w in ("changelog", "readme", "news")):
            continue
        try:
            data = gzip.open(p).read()
        except (OSError, EOFError):
            continue
        if b"\0" in data:
            continue
        text += data
        if len(text) > (16 << 20):
            break
    with open(os.path.join(out, "english.txt"), "wb") as f:
        f.write(text)
    count = 0
    for p in sorted(glob.glob("/usr/bin/*")):
        if os.path.islink(p) or not os.path.isfile(p):
            continue
        size = os.path.getsize(p)
        if not (64 << 10) <= size <= (1 << 20):
            continue
        with open(p, "rb") as f:
            data = f.read()
        if data[:4] != b"\x7fELF":
            continue
        with open(os.path.join(out, "exec", os.path.basename(p)), "wb") as f:
            f.write(data)
        count += 1
    print(f"corpus: {len(text)} bytes of English, {count} executables", file=sys.stderr)


if __name__ == "__main__":
    main()
