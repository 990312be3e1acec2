#!/usr/bin/env python3
"""Makes cipher/models.cc: the byte models the key recovery scores with.

For each kind of plaintext people encipher, a table of byte log-probabilities
and one of the log-probabilities of each byte given the byte before it,
learnt from the training share of the files a Debian machine has (see
debiancorpus.py; the accuracy benchmark tests on the other share).

usage: makemodels.py > cipher/models.cc
"""
import array
import collections
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import debiancorpus as dc  # noqa: E402

LIMIT = 8 << 20     # bytes learnt from per model
PER_FILE = 256 << 10  # at most this much of one file, so that none dominates
PRIOR = 4.0         # weight of the byte's own frequency in each pair's smoothing


def kinds(c):
    return [
        ("english", "English and other prose in ASCII, a share in capitals", capitals(dc.englishtext(c))),
        ("latin", "Latin-script languages in UTF-8", dc.catalogues(c, "latin")),
        ("cyrillic", "Cyrillic and Greek in UTF-8", dc.catalogues(c, "cyrillic")),
        ("cjk", "Chinese, Japanese and Korean in UTF-8", dc.catalogues(c, "cjk")),
        # A byte-pair model reads UTF-16 of either byte order alike (one is the
        # other a byte along), so the models split by script instead.
        ("utf16latin", "UTF-16 text in Latin script", dc.utf16(c, "le", ("english", "latin"))),
        ("utf16cyrillic", "UTF-16 text in Cyrillic and Greek", dc.utf16(c, "le", ("cyrillic",))),
        ("utf16cjk", "UTF-16 text in Chinese, Japanese and Korean", dc.utf16(c, "le", ("cjk",))),
        ("code", "source code and markup", dc.interleave(dc.sourcecode(c), dc.markup(c))),
        ("csv", "comma-separated tables", dc.tables(c)),
        ("binary", "executables and binary files", dc.interleave(dc.executables(c), dc.binaries(c))),
    ]


def capitals(files):
    """Every fourth file in capitals too, as headings, legal text and telegrams are written."""
    for i, data in enumerate(files):
        yield data
        if i % 4 == 0:
            yield data.upper()


def learn(files):
    uni = collections.Counter()
    pairs = collections.Counter()
    total = 0
    for data in files:
        data = data[:min(PER_FILE, LIMIT - total)]
        if len(data) < 2:
            continue
        uni.update(data)
        # Each byte pair as one 16-bit number (first byte low), at even and at odd offsets.
        for start in (0, 1):
            run = data[start:]
            run = run[: len(run) // 2 * 2]
            pairs.update(array.array("H", run))
        total += len(data)
        if total >= LIMIT:
            break
    n = sum(uni.values()) + 128
    pu = [(uni[b] + 0.5) / n for b in range(256)]
    first = collections.Counter()
    for v, k in pairs.items():
        first[v & 0xff] += k
    # log2 p(b | a), smoothed toward p(b), so that a pair never seen costs some bits, not all.
    cond = []
    for a in range(256):
        row = first[a] + PRIOR
        for b in range(256):
            cond.append(math.log2((pairs[a | (b << 8)] + PRIOR * pu[b]) / row))
    return total, [math.log2(p) for p in pu], cond


def main():
    c = dc.corpus(training=True)
    out = sys.stdout
    out.write("// Made by scripts/makemodels.py from the files a Debian machine has; do not edit.\n")
    out.write("// Byte log-probabilities (base 2), and the log-probabilities of each byte\n")
    out.write("// given the one before, in eighths of a bit below zero:\n")
    out.write("// log2 p(b | a) = -q[a * 256 + b] / 8.\n")
    out.write('#include "cipher/models.h"\n\nnamespace {\n\n')
    names = []
    for name, what, files in kinds(c):
        total, uni, cond = learn(files)
        sys.stderr.write(f"{name}: learnt from {total} bytes\n")
        out.write(f"// {name}, {what}: learnt from {total} bytes.\n")
        out.write(f"constexpr float f{name}unigram[256] = {{\n")
        for i in range(0, 256, 8):
            out.write("    " + ", ".join(f"{u:.5f}F" for u in uni[i:i + 8]) + ",\n")
        out.write("};\n")
        out.write(f"constexpr unsigned char c{name}bigram[65536] = {{\n")
        q = [min(255, round(-v * 8)) for v in cond]
        for i in range(0, 65536, 32):
            out.write("    " + ",".join(str(v) for v in q[i:i + 32]) + ",\n")
        out.write("};\n\n")
        names.append(name)
    out.write("}  // namespace\n\n")
    out.write("const bytemodel sModels[iModels] = {\n")
    for name in names:
        out.write(f'    {{"{name}", f{name}unigram, c{name}bigram}},\n')
    out.write("};\n")


if __name__ == "__main__":
    main()
