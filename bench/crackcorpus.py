#!/usr/bin/env python3
"""Builds the corpus the key-recovery accuracy benchmark tests on: files of
each kind people encipher, from the testing share of the packages of this
machine (see scripts/debiancorpus.py; the models learn from the other
share), and files made here: UTF-16 text, SQLite databases, tar archives,
images drawn by gnuplot, compressed text and random bytes.

usage: crackcorpus.py DIR   (writes DIR/KIND/NNNN for each kind)
"""
import bz2
import gzip
import io
import lzma
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import debiancorpus as dc  # noqa: E402

MOST = 400           # files kept per kind
BYTES = 24 << 20     # bytes kept per kind


def keep(out, kind, files):
    folder = os.path.join(out, kind)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    count = total = 0
    for data in files:
        if len(data) < 64:
            continue
        with open(os.path.join(folder, f"{count:04d}"), "wb") as f:
            f.write(data)
        count += 1
        total += len(data)
        if count >= MOST or total >= BYTES:
            break
    print(f"{kind}: {count} files, {total} bytes", file=sys.stderr)


def sqlitefiles(texts):
    for i, data in enumerate(texts):
        if i >= 60:
            return
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "db")
            db = sqlite3.connect(path)
            db.execute("create table lines (id integer primary key, n integer, line text)")
            db.executemany("insert into lines (n, line) values (?, ?)",
                           [(len(line), line) for line in data.decode("utf-8", "replace").splitlines()])
            db.commit()
            db.close()
            with open(path, "rb") as f:
                yield f.read()


def tarfiles(texts):
    batch = []
    for data in texts:
        batch.append(data)
        if len(batch) == 8:
            buf = io.BytesIO()
            with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as tar:
                for i, member in enumerate(batch):
                    info = tarfile.TarInfo(f"doc/file{i}.txt")
                    info.size = len(member)
                    info.mtime = 1700000000 + i
                    tar.addfile(info, io.BytesIO(member))
            yield buf.getvalue()
            batch = []


def images():
    """Plots in PNG, JPEG and GIF, drawn by gnuplot where it is installed."""
    if shutil.which("gnuplot") is None:
        return
    rng = random.Random(7)
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(150):
            terminal = ("png", "jpeg", "gif")[i % 3]
            path = os.path.join(tmp, f"plot.{terminal}")
            a, b = rng.uniform(0.5, 5), rng.uniform(0.1, 3)
            size = f"{rng.randrange(160, 800)},{rng.randrange(120, 600)}"
            script = (f"set terminal {terminal} size {size}\nset output '{path}'\n"
                      f"plot sin({a}*x)*exp(-{b}*x/10) title 'a', cos(x*{b}) with boxes\n")
            if subprocess.run(["gnuplot"], input=script.encode(), capture_output=True).returncode == 0:
                with open(path, "rb") as f:
                    yield f.read()


def compressed(texts):
    for i, data in enumerate(texts):
        yield (gzip.compress, bz2.compress, lzma.compress)[i % 3](data)


def randomfiles():
    rng = random.Random(11)
    for _ in range(100):
        yield rng.randbytes(rng.randrange(4 << 10, 256 << 10))


def main():
    out = sys.argv[1]
    c = dc.corpus(training=False)
    english = list(dc.englishtext(c))
    keep(out, "english", english)
    keep(out, "latin", dc.catalogues(c, "latin"))
    keep(out, "cyrillic", dc.catalogues(c, "cyrillic"))
    keep(out, "cjk", dc.catalogues(c, "cjk"))
    keep(out, "otherscripts", dc.catalogues(c, "other"))
    keep(out, "arabic", dc.catalogues(c, "arabic"))
    keep(out, "hebrew", dc.catalogues(c, "hebrew"))
    keep(out, "indic", dc.interleavedlanguages(c, "indic"))
    keep(out, "thai", dc.catalogues(c, "thai"))
    keep(out, "caucasian", dc.catalogues(c, "caucasian"))
    for form in ("base64", "base32", "hex"):
        keep(out, form, dc.encoded(c, form))
    keep(out, "utf16le", dc.utf16(c, "le"))
    keep(out, "source", dc.sourcecode(c))
    keep(out, "markup", dc.markup(c))
    keep(out, "csv", dc.tables(c))
    keep(out, "exec", dc.executables(c))
    keep(out, "sqlite", sqlitefiles(english))
    keep(out, "tar", tarfiles(english))
    keep(out, "images", images())
    keep(out, "compressed", compressed(english))
    keep(out, "random", randomfiles())
    keep(out, "latinunlearnt", dc.interleavedlanguages(c, "latin", dc.UNLEARNT_LATIN))


if __name__ == "__main__":
    main()
