#!/usr/bin/env python3
"""Makes cipher/grams.bin and its manifest cipher/grams.txt: byte 4-gram
models of a few kinds of text, which read short messages (a few bytes a key
byte) where byte pairs carry too little.

Each is learnt from the same training share, and the same part of it, as the
byte-pair model of its kind in cipher/models.bin (makemodels.py learn(): the
same files, the same seventh held back), by interpolated Kneser-Ney; the
4-grams and 3-grams seen once are dropped, their weight left to the order
below. The blob holds, per model, ready-made hash tables that the analysis
reads in place, so that only the pages a reading touches are ever read.

usage: makegrams.py [--force] [FOLDER]   (FOLDER: where to write, cipher/ by default)
"""
import array
import collections
import hashlib
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import debiancorpus as dc  # noqa: E402
import makemodels as mm  # noqa: E402

# The kinds given 4-gram models, by their byte-pair model's name.
KINDS = ("english", "latin", "cyrillic", "code", "utf16latin")

# The blob's format; every integer is little-endian.
#   header: magic "RKXORGRM", format version (u32), model count (u32)
#   each model's directory entry:
#     name    24 bytes of ASCII, padded with zero bytes (at least one)
#     offset  u32: where its tables start in the blob (a multiple of 8)
#     bounds  4 x u32: the most a reading of this kind costs under the model,
#             in units of 1e-5 bit a byte, at 32, 128, 512 and 4096 bytes
#   each model's tables, from its offset:
#     unigram 256 x u8: -log2 p(c) in eighths of a bit
#     bigram  65536 x u8: -log2 p(c | d) in eighths of a bit, at d * 256 + c
#     then the 3-grams b d c, then the 4-grams a b d c, each order as:
#       slots    u32: S, the slots of its hash table of contexts
#       entries  u32: E, the grams stored
#       contexts S x 2 u32: a context's bytes (the earliest lowest: b | d << 8,
#                a | b << 8 | d << 16) | -log2 of its back-off weight in
#                eighths << 24; then where its grams start among the entries
#                | how many they are << 23. An empty slot holds ffffffff.
#                A context h lives at its slot ((h * 0x9e3779b1 mod 2^32) * S)
#                >> 32 or after it, wrapping round (linear probing).
#       grams    E x 2 u8: each context's grams in the order of c: c, then
#                -log2 p(c | context) in eighths of a bit
#       padding  to a multiple of 8 bytes
#   p(c | abd) is the 4-gram's where stored, else abd's weight (1 where abd
#   is not stored) times p(c | bd), which is the 3-gram's where stored, else
#   bd's weight times p(c | d).
MAGIC = b"RKXORGRM"
VERSION = 1
NAME_BYTES = 24
BOUND_SIZES = (32, 128, 512, 4096)
SCALE = 100000
EMPTY = 0xFFFFFFFF
LOAD = 0.5           # the most a hash table is filled (a miss, the common case for a wrong key, probes few slots)
WINDOWS = 400        # windows of each size the spread is measured on
MARGIN = 1.0         # bits a byte a reading may cost above the spread measured


def eighths(p):
    return min(255, max(0, round(-math.log2(p) * 8)))


def counts(kept):
    """The 4-grams of the parts learnt from, with their counts (none across parts)."""
    c4 = collections.Counter()
    for data in kept:
        for start in range(4):
            run = data[start:]
            c4.update(array.array("I", run[: len(run) // 4 * 4]))
    if sys.byteorder != "little":
        c4 = collections.Counter({int.from_bytes(k.to_bytes(4, "big"), "little"): v for k, v in c4.items()})
    return c4


def discount(values):
    n1 = sum(1 for v in values if v == 1)
    n2 = sum(1 for v in values if v == 2)
    return n1 / (n1 + 2 * n2) if n1 + n2 else 0.5


def learngrams(kept):
    """The model's tables as probabilities: unigram, dense bigram, 3-gram and 4-gram dictionaries."""
    c4 = counts(kept)
    raw3 = collections.Counter()
    cont3 = collections.Counter()
    for g, n in c4.items():
        raw3[g >> 8] += n
        cont3[g >> 8] += 1
    cont2 = collections.Counter()
    for t in raw3:
        cont2[t >> 8] += 1
    cont1 = collections.Counter()
    for b in cont2:
        cont1[b >> 8] += 1
    n1 = sum(cont1.values()) + 128
    uni = [(cont1[c] + 0.5) / n1 for c in range(256)]
    d2 = discount(cont2.values())
    tot2 = collections.Counter()
    kinds2 = collections.Counter()
    for g, n in cont2.items():
        tot2[g & 0xFF] += n
        kinds2[g & 0xFF] += 1
    bi = []
    for d in range(256):
        for c in range(256):
            if tot2[d] == 0:
                bi.append(uni[c])
            else:
                n = cont2.get(d | c << 8, 0)
                bi.append(max(n - d2, 0) / tot2[d] + d2 * kinds2[d] / tot2[d] * uni[c])
    p2 = lambda g: bi[(g & 0xFF) * 256 + (g >> 8)]  # noqa: E731  (g: d | c << 8)

    # 3-grams b | d << 8 | c << 16: continuation counts, those seen once (raw) dropped.
    d3 = discount(cont3.values())
    tot3 = collections.Counter()
    part3 = collections.Counter()
    for g, n in cont3.items():
        tot3[g & 0xFFFF] += n
    p3 = {}
    for g, n in cont3.items():
        if raw3[g] > 1:
            part3[g & 0xFFFF] += n - d3
            p3[g] = (n - d3) / tot3[g & 0xFFFF]
    w3 = {h: (tot3[h] - part3[h]) / tot3[h] for h in part3}
    for g in p3:
        p3[g] += w3[g & 0xFFFF] * p2(g >> 8)

    def lower3(g):  # g: b | d << 8 | c << 16
        if g in p3:
            return p3[g]
        return w3.get(g & 0xFFFF, 1.0) * p2(g >> 8)

    # 4-grams: raw counts, those seen once dropped.
    d4 = discount(c4.values())
    tot4 = collections.Counter()
    part4 = collections.Counter()
    for g, n in c4.items():
        tot4[g & 0xFFFFFF] += n
    p4 = {}
    for g, n in c4.items():
        if n > 1:
            part4[g & 0xFFFFFF] += n - d4
            p4[g] = (n - d4) / tot4[g & 0xFFFFFF]
    w4 = {h: (tot4[h] - part4[h]) / tot4[h] for h in part4}
    for g in p4:
        p4[g] += w4[g & 0xFFFFFF] * lower3(g >> 8)
    return uni, bi, w3, p3, w4, p4


def quantise(uni, bi, w3, p3, w4, p4):
    return ([eighths(p) for p in uni], [eighths(p) for p in bi], {k: eighths(v) for k, v in w3.items()},
            {k: eighths(v) for k, v in p3.items()}, {k: eighths(v) for k, v in w4.items()},
            {k: eighths(v) for k, v in p4.items()})


def slot(key, size):
    return (((key * 0x9E3779B1) & 0xFFFFFFFF) * size) >> 32


def order(weights, grams, mask):
    """One order's contexts and grams as the blob stores them."""
    bycontext = collections.defaultdict(list)
    for g, v in grams.items():
        bycontext[g & mask].append((g >> (16 if mask == 0xFFFF else 24) & 0xFF, v))
    size = max(16, math.ceil(len(bycontext) / LOAD))
    slots = array.array("I", [EMPTY]) * (2 * size)
    entries = bytearray()
    for h in sorted(bycontext):
        row = sorted(bycontext[h])
        assert len(row) < 512 and len(entries) // 2 < (1 << 23)
        word = h | min(weights[h], 254 if h == 0xFFFFFF else 255) << 24
        i = slot(h, size)
        while slots[2 * i] != EMPTY:
            i = (i + 1) % size
        slots[2 * i] = word
        slots[2 * i + 1] = len(entries) // 2 | len(row) << 23
        for c, v in row:
            entries += bytes((c, v))
    if sys.byteorder != "little":
        slots.byteswap()
    out = struct.pack("<II", size, len(entries) // 2) + slots.tobytes() + bytes(entries)
    return out + b"\0" * (-len(out) % 8)


def cost(q, window):
    """Bits the window costs under the quantised model, each byte given up to three before it."""
    uni, bi, w3, p3, w4, p4 = q
    e = uni[window[0]]
    for i in range(1, len(window)):
        c, d = window[i], window[i - 1]
        if i == 1:
            e += bi[d * 256 + c]
            continue
        b = window[i - 2]
        if i >= 3:
            a = window[i - 3]
            g = a | b << 8 | d << 16 | c << 24
            if g in p4:
                e += p4[g]
                continue
            e += w4.get(g & 0xFFFFFF, 0)
        g = b | d << 8 | c << 16
        if g in p3:
            e += p3[g]
        else:
            e += w3.get(g & 0xFFFF, 0) + bi[d * 256 + c]
    return e / 8


def bounds(held, q):
    """For each of BOUND_SIZES, the most a window of that size of the held-back
    parts costs under the model (bits a byte), with a margin for text of
    other packages: all but the worst hundredth."""
    stream = b"".join(held)
    longest = BOUND_SIZES[-1]
    if len(stream) < longest + WINDOWS:
        raise SystemExit(f"makegrams: {len(stream)} bytes held back, too few to measure a spread on")
    out = []
    for size in BOUND_SIZES:
        costs = []
        for w in range(WINDOWS):
            at = (len(stream) - size) * w // (WINDOWS - 1)
            costs.append(cost(q, stream[at:at + size]) / size)
        out.append(round((sorted(costs)[len(costs) * 99 // 100 - 1] + MARGIN) * SCALE))
    return out


def body(q):
    uni, bi, w3, p3, w4, p4 = q
    return bytes(uni) + bytes(bi) + order(w3, p3, 0xFFFF) + order(w4, p4, 0xFFFFFF)


def blob(entries):
    """The blob from each model's name, bounds and tables."""
    head = MAGIC + struct.pack("<II", VERSION, len(entries))
    directory = len(head) + len(entries) * (NAME_BYTES + 4 + 16)
    at = directory + (-directory % 8)
    dirs, bodies = [], []
    for name, fit, tables in entries:
        dirs.append(name.encode("ascii").ljust(NAME_BYTES, b"\0") + struct.pack("<I4I", at, *fit))
        bodies.append(tables)
        at += len(tables)
    return head + b"".join(dirs) + b"\0" * (-directory % 8) + b"".join(bodies)


def manifest(models, data, packages):
    lines = ["# The byte 4-gram models of the key recovery, in cipher/grams.bin; written",
             "# with it by scripts/makegrams.py (make models): do not edit. The build checks",
             "# the blob against the hash on the blob line. Models: name, bytes learnt,",
             "# SHA-256 of the model's tables, entries of its four tables; then the most",
             "# a reading of the kind costs, bits a byte, by its size. Packages: name,",
             "# version, files taken.",
             f"blob {hashlib.sha256(data).hexdigest()} {len(data)} format {VERSION} models {len(models)}"]
    for name, total, tables, sizes, fit in models:
        lines.append(f"model {name} {total} {hashlib.sha256(tables).hexdigest()} " + " ".join(map(str, sizes)))
        lines.append(f"bounds {name} " + " ".join(f"{s}:{b / SCALE:.3f}" for s, b in zip(BOUND_SIZES, fit)))
    for package, (version, count) in sorted(packages.items()):
        lines.append(f"package {package} {version} {count}")
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    force = "--force" in args
    args = [a for a in args if a != "--force"]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cipher")
    c = dc.corpus(training=True)
    models, entries = [], []
    files = collections.Counter()
    for name, _, _, source in mm.kinds(c):
        if name not in KINDS:
            continue
        kept = []
        total, _, _, taken, held = mm.learn(c, source, kept, mm.LIMITS.get(name, mm.LIMIT))
        q = quantise(*learngrams(kept))
        fit = bounds(held, q)
        tables = body(q)
        sizes = [len(t) for t in q[2:]]
        sys.stderr.write(f"{name}: learnt from {total} bytes; {sizes} entries, {len(tables)} bytes; a reading "
                         f"costs at most {', '.join(f'{b / SCALE:.2f}' for b in fit)} bits a byte\n")
        files.update(taken)
        models.append((name, total, tables, sizes, fit))
        entries.append((name, fit, tables))
    versions = mm.installed()
    packages = {p: (versions.get(p, "unknown"), n) for p, n in files.items()}
    old = mm.packagesof(os.path.join(folder, "grams.txt"))
    new = {p: v for p, (v, _) in packages.items()}
    if old and old != new and not force:
        sys.stderr.write(f"makegrams: this machine's packages differ from {os.path.join(folder, 'grams.txt')}; "
                         "nothing written (FORCE=1 to retrain all the same)\n")
        sys.exit(1)
    data = blob(entries)
    mm.writeall(folder, (("grams.bin", data), ("grams.txt", manifest(models, data, packages).encode())))
    sys.stderr.write(f"wrote {folder}/grams.bin and grams.txt ({len(data)} bytes)\n")


if __name__ == "__main__":
    main()
