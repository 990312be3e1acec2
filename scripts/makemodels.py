#!/usr/bin/env python3
"""Makes cipher/models.bin and its manifest cipher/models.txt: the byte models
the key recovery scores with.

For each kind of plaintext people encipher, a table of byte log-probabilities
and one of the log-probabilities of each byte given the byte before it,
learnt from the training share of the files a Debian machine has (see
debiancorpus.py; the accuracy benchmark tests on the other share).

The manifest names every package learnt from, with its version and the number
of its files taken. Tables learnt from other packages than the manifest's are
not written unless --force is given, so that a retrain on another machine,
which gives other tables, is never an accident.

usage: makemodels.py [--force] [FOLDER]   (FOLDER: where to write, cipher/ by default)
"""
import array
import collections
import hashlib
import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import debiancorpus as dc  # noqa: E402

LIMIT = 8 << 20     # bytes learnt from per model
# Where one model covers many languages, each needs its own share.
LIMITS = {"latin": 16 << 20, "utf16latin": 16 << 20}
PER_FILE = 256 << 10  # at most this much of one file, so that none dominates
PRIOR = 4.0         # weight of the byte's own frequency in each pair's smoothing

# The blob's format; every integer is big-endian, so that the file is the
# same on every machine.
#   header:  magic "RKXORMDL", format version (u32), model count (u32)
#   each model, in order:
#     name     24 bytes of ASCII, padded with zero bytes (at least one)
#     flags    u32: what kind of data it models (FLAGS)
#     bounds   4 x u32: the most a reading of this kind costs under the model,
#              in units of 1e-5 bit a byte, for readings of 256 B, 1, 4 and 16 KiB,
#              its alphabet's description (for a flat model) not counted
#     unigram  256 x s32: log2 p(b) of each byte b, in units of 1e-5 bit
#     bigram   65536 x u8: -log2 p(b | a) in eighths of a bit, at a * 256 + b
MAGIC = b"RKXORMDL"
VERSION = 2
NAME_BYTES = 24
UNIGRAM_SCALE = 100000
FLAGS = {"text": 1, "utf16": 2, "binary": 4, "alphabet": 8}
BOUND_SIZES = (256, 1 << 10, 4 << 10, 16 << 10)
HELD_BACK = 7        # a seventh of what each model reads is held back, to measure the spread on,
CHUNK = 64 << 10     # in chunks of this much
WINDOWS = 200        # windows of each size the spread is measured on
MARGIN = 1.0         # bits a byte a reading may cost above the spread measured


def kinds(c):
    return [
        ("english", "text", "English and other prose in ASCII, a share in capitals", capitals(dc.englishtext(c))),
        ("latin", "text", "Latin-script languages in UTF-8", dc.interleavedlanguages(c, "latin")),
        ("cyrillic", "text", "Cyrillic and Greek in UTF-8", dc.catalogues(c, "cyrillic")),
        ("cjk", "text", "Chinese, Japanese and Korean in UTF-8", dc.catalogues(c, "cjk")),
        ("arabic", "text", "Arabic script in UTF-8", dc.catalogues(c, "arabic")),
        ("hebrew", "text", "Hebrew in UTF-8", dc.catalogues(c, "hebrew")),
        ("indic", "text", "the scripts of India and Sinhala in UTF-8", dc.interleavedlanguages(c, "indic")),
        ("thai", "text", "Thai and Khmer in UTF-8", dc.interleavedlanguages(c, "thai")),
        ("caucasian", "text", "Georgian and Armenian in UTF-8", dc.interleavedlanguages(c, "caucasian")),
        # A byte-pair model reads UTF-16 of either byte order alike (one is the
        # other a byte along), so the models split by script instead.
        ("utf16latin", "text utf16", "UTF-16 text in Latin script",
         dc.utf16(c, "le", ("english", "latin"), bylanguage=True)),
        ("utf16cyrillic", "text utf16", "UTF-16 text in Cyrillic and Greek", dc.utf16(c, "le", ("cyrillic",))),
        ("utf16cjk", "text utf16", "UTF-16 text in Chinese, Japanese and Korean", dc.utf16(c, "le", ("cjk",))),
        ("code", "text", "source code and markup", dc.interleave(dc.sourcecode(c), dc.markup(c))),
        ("csv", "text", "comma-separated tables", dc.tables(c)),
        ("binary", "binary", "executables and binary files", dc.interleave(dc.executables(c), dc.binaries(c))),
    ] + [(form, "text alphabet", f"text of one alphabet, {form}, made from random bytes", dc.encoded(c, form))
         for form in dc.ENCODINGS]


def capitals(files):
    """Every fourth file in capitals too, as headings, legal text and telegrams are written."""
    for i, data in enumerate(files):
        yield data
        if i % 4 == 0:
            yield data.upper()


def learn(c, files, kept=None, limit=LIMIT):
    """The tables learnt from files, the items held back from them, and the
    packages of the files taken, with their counts; each item's part learnt
    from is appended to kept, when given (for scripts/makegrams.py)."""
    uni = collections.Counter()
    pairs = collections.Counter()
    taken = collections.Counter()
    held = []
    total = 0
    seen = len(c.taken)
    heldbytes = 0
    for item in files:
        # What the corpus read to make this item; a capitalised copy reads nothing.
        sources, seen = c.taken[seen:], len(c.taken)
        taken.update(sources)
        item = item[:PER_FILE]
        # In chunks, each held back while less than a seventh is.
        chunks = [item[k:k + CHUNK] for k in range(0, len(item), CHUNK)]
        data = b""
        for chunk in chunks:
            if heldbytes * (HELD_BACK - 1) < total + len(data):
                held.append(chunk)
                heldbytes += len(chunk)
            else:
                data += chunk
        data = data[:limit - total]
        if len(data) < 2:
            continue
        if kept is not None:
            kept.append(data)
        uni.update(data)
        # Each byte pair as one 16-bit number (first byte low), at even and at odd offsets.
        for start in (0, 1):
            run = data[start:]
            run = run[: len(run) // 2 * 2]
            pairs.update(array.array("H", run))
        total += len(data)
        if total >= limit:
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
    return total, [math.log2(p) for p in pu], cond, taken, held


def bounds(held, unigram, bigram):
    """For each of BOUND_SIZES, the most a window of that size of the held-back
    items costs under the quantised tables (bits a byte, as the analysis
    scores them), with a margin for data of other packages."""
    stream = b"".join(held)
    longest = BOUND_SIZES[-1]
    if len(stream) < longest + WINDOWS:
        raise SystemExit(f"makemodels: {len(stream)} bytes held back, too few to measure a spread on")
    costs = [[] for _ in BOUND_SIZES]
    for w in range(WINDOWS):
        at = (len(stream) - longest) * w // (WINDOWS - 1)
        window = stream[at:at + longest]
        eighths = 0
        done = 0
        for k, size in enumerate(BOUND_SIZES):
            for i in range(max(done, 1), size):
                eighths += bigram[window[i - 1] * 256 + window[i]]
            done = size
            cost = (eighths / 8 - unigram[window[0]] / UNIGRAM_SCALE) / size
            costs[k].append(cost)
    # A bit a byte more than all but the worst hundredth of the windows
    # (binary files hold compressed parts, which no model reads), for text
    # of other packages than those held back: a reading of the kind modelled
    # stays below it, another script's text mapped onto this one's costs
    # twice what this one's does.
    return [round((sorted(c)[len(c) * 99 // 100 - 1] + MARGIN) * UNIGRAM_SCALE) for c in costs]


def record(name, kind, fit, unigram, bigram):
    """One model as the blob stores it: unigram in units of 1e-5 bit, bigram as its bytes."""
    assert len(name) < NAME_BYTES and len(fit) == len(BOUND_SIZES) and len(unigram) == 256 and len(bigram) == 65536
    flags = 0
    for word in kind.split():
        flags |= FLAGS[word]
    return (name.encode("ascii").ljust(NAME_BYTES, b"\0") + struct.pack(">I", flags)
            + struct.pack(">4I", *fit) + struct.pack(">256i", *unigram) + bytes(bigram))


def quantised(uni, cond):
    """The learnt log-probabilities as the blob's integers."""
    # As five decimals first: the tables have always been written to that precision.
    return ([round(float(f"{u:.5f}") * UNIGRAM_SCALE) for u in uni],
            [min(255, round(-v * 8)) for v in cond])


def blob(records):
    return MAGIC + struct.pack(">II", VERSION, len(records)) + b"".join(records)


def manifest(models, records, packages):
    """The manifest's lines: the blob's hash, each model, each package learnt from."""
    data = blob(records)
    lines = ["# The byte models of the key recovery, in cipher/models.bin; written with it",
             "# by scripts/makemodels.py (make models): do not edit. The build checks the",
             "# blob against the hash on the blob line. Models: name, kind, bytes learnt,",
             "# SHA-256 of the model's record in the blob; then the most a reading of the",
             "# kind costs, bits a byte, by its size. Packages: name, version, files",
             "# taken (for the tables of packages, a package's status record is one file).",
             f"blob {hashlib.sha256(data).hexdigest()} {len(data)} format {VERSION}"]
    for (name, kind, what, total, fit), rec in zip(models, records):
        lines.append(f"model {name} {kind.replace(' ', ',')} {total} {hashlib.sha256(rec).hexdigest()}  # {what}")
        lines.append(f"bounds {name} " + " ".join(f"{size}:{b / UNIGRAM_SCALE:.3f}" for size, b in zip(BOUND_SIZES, fit)))
    for package, (version, count) in sorted(packages.items()):
        lines.append(f"package {package} {version} {count}")
    return "\n".join(lines) + "\n"


def installed():
    """The version of each installed package, by name."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n"], check=True,
                         capture_output=True, text=True).stdout
    versions = {}
    for line in out.splitlines():
        name, _, version = line.partition(" ")
        versions.setdefault(name, version)
    return versions


def packagesof(path):
    """The packages a manifest names, with their versions."""
    found = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 4 and words[0] == "package":
                    found[words[1]] = words[2]
    except FileNotFoundError:
        pass
    return found


def writeall(folder, files):
    """Writes each (name, bytes) into folder whole or not at all: beside it first, then moved over it."""
    for name, data in files:
        path = os.path.join(folder, name)
        with open(path + ".new", "wb") as f:
            f.write(data)
        os.replace(path + ".new", path)


def main():
    args = sys.argv[1:]
    force = "--force" in args
    args = [a for a in args if a != "--force"]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cipher")
    c = dc.corpus(training=True)
    models, records = [], []
    files = collections.Counter()
    for name, kind, what, source in kinds(c):
        total, uni, cond, taken, held = learn(c, source, limit=LIMITS.get(name, LIMIT))
        unigram, bigram = quantised(uni, cond)
        fit = bounds(held, unigram, bigram)
        sys.stderr.write(f"{name}: learnt from {total} bytes of {sum(taken.values())} files; a reading costs "
                         f"at most {', '.join(f'{b / UNIGRAM_SCALE:.2f}' for b in fit)} bits a byte\n")
        files.update(taken)
        models.append((name, kind, what, total, fit))
        records.append(record(name, kind, fit, unigram, bigram))
    versions = installed()
    packages = {p: (versions.get(p, "unknown"), n) for p, n in files.items()}
    old = packagesof(os.path.join(folder, "models.txt"))
    new = {p: v for p, (v, _) in packages.items()}
    if old != new and not force:
        changed = sorted(set(old.items()) ^ set(new.items()))
        sys.stderr.write(f"makemodels: this machine's packages differ from {os.path.join(folder, 'models.txt')} "
                         f"in {len(changed)} name-version pairs (first: {' '.join(map('='.join, changed[:4]))}); "
                         "nothing written (FORCE=1 to retrain all the same)\n")
        sys.exit(1)
    writeall(folder, (("models.bin", blob(records)), ("models.txt", manifest(models, records, packages).encode())))
    sys.stderr.write(f"wrote {folder}/models.bin and models.txt ({len(packages)} packages)\n")


if __name__ == "__main__":
    main()
