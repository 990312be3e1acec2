#!/usr/bin/env python3
"""Makes cipher/models.cc: the byte-frequency models the key recovery scores with.

Each model is a table of byte log-probabilities and one of byte-pair
log-probabilities, learnt from files any Debian machine has:
  text  - English and Latin-script prose: the licence texts in
          /usr/share/common-licenses and the copyright files in /usr/share/doc;
  utf8  - UTF-8 text: the translated messages of the gettext catalogues of
          European languages in /usr/share/locale;
  code  - executable code: the shared libraries in /usr/lib/x86_64-linux-gnu.
The accuracy benchmark tests on other files (documentation other than
copyright files, and the executables in /usr/bin), so none is learnt from.

usage: makemodels.py > cipher/models.cc
"""
import glob
import gzip
import math
import os
import struct
import sys

LIMIT = 24 << 20  # bytes learnt from per model
LAMBDA = 0.9      # weight of the byte pairs seen, against independent bytes


def text_files():
    paths = sorted(glob.glob("/usr/share/common-licenses/*")) + sorted(glob.glob("/usr/share/doc/*/copyright"))
    for p in paths:
        if os.path.isfile(p) and not os.path.islink(p):
            yield open(p, "rb").read()


def mo_strings(data):
    """The translated strings of a gettext .mo catalogue."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, table = struct.unpack(order + "III", data[8:20])
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[table + 8 * i: table + 8 * i + 8])
        yield data[offset: offset + length]


def utf8_files():
    for lang in ("de", "fr", "es", "it", "pt", "pt_BR", "pl", "cs", "sv", "nl", "da", "ro", "hu", "tr", "vi"):
        for p in sorted(glob.glob(f"/usr/share/locale/{lang}/LC_MESSAGES/*.mo")):
            try:
                yield b"\n".join(mo_strings(open(p, "rb").read())) + b"\n"
            except (struct.error, OSError):
                continue


def code_files():
    for p in sorted(glob.glob("/usr/lib/x86_64-linux-gnu/*.so*")):
        if os.path.isfile(p) and not os.path.islink(p):
            data = open(p, "rb").read(4 << 20)
            if data[:4] == b"\x7fELF":
                yield data


def learn(files):
    uni = [0.5] * 256
    bi = [0.01] * 65536
    total = 0
    for data in files:
        data = data[: LIMIT - total]
        for b in data:
            uni[b] += 1
        for a, b in zip(data, data[1:]):
            bi[a * 256 + b] += 1
        total += len(data)
        if total >= LIMIT:
            break
    su, sb = sum(uni), sum(bi)
    pu = [u / su for u in uni]
    # Pairs never seen fall back on the bytes' own frequencies, so that an
    # unusual pair costs some bits, not all.
    pb = [LAMBDA * bi[a * 256 + b] / sb + (1 - LAMBDA) * pu[a] * pu[b] for a in range(256) for b in range(256)]
    return total, [math.log(p) for p in pu], [math.log(p) for p in pb]


def main():
    out = sys.stdout
    out.write("// Made by scripts/makemodels.py from files any Debian machine has; do not edit.\n")
    out.write("// Byte log-probabilities (natural logarithms), and byte-pair ones in steps of\n")
    out.write("// an eighth of a bit below zero: log p(a, b) = -q[a * 256 + b] / 8 * ln 2.\n")
    out.write('#include "cipher/models.h"\n\nnamespace {\n\n')
    names = []
    for name, files in (("text", text_files()), ("utf8", utf8_files()), ("code", code_files())):
        total, uni, bi = learn(files)
        sys.stderr.write(f"{name}: learnt from {total} bytes\n")
        out.write(f"// {name}: learnt from {total} bytes.\n")
        out.write(f"constexpr float f{name}unigram[256] = {{\n")
        for i in range(0, 256, 8):
            out.write("    " + ", ".join(f"{u:.5f}F" for u in uni[i:i + 8]) + ",\n")
        out.write("};\n")
        out.write(f"constexpr unsigned char c{name}bigram[65536] = {{\n")
        q = [min(255, round(-b / math.log(2) * 8)) for b in bi]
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
