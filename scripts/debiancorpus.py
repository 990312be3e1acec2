"""Text and binary files of the kinds people encipher, gathered from what a
Debian machine has installed, split by package: the models learn from one
share of the packages, the accuracy benchmark tests on the rest, so that no
file (nor any other file of its package) is both learnt from and tested on.

Only the folders named in ROOTS are read. The data kept for an independent
check of the key recovery lies outside them and is never read.
"""
import base64
import glob
import gzip
import hashlib
import os
import random
import string
import struct

# Where files are gathered from; nothing else is read.
ROOTS = {
    "doc": ["/usr/share/doc", "/usr/share/common-licenses"],
    "locale": ["/usr/share/locale"],
    "source": ["/usr/share/perl5", "/usr/share/perl", "/usr/lib/x86_64-linux-gnu/perl", "/usr/share/cmake-3.25",
               "/usr/share/fpcsrc", "/usr/share/bash-completion", "/usr/share/zsh", "/usr/share/vim",
               "/usr/share/tcltk", "/usr/share/emacs", "/usr/share/lintian", "/usr/share/gitweb",
               "/usr/share/debhelper", "/usr/share/javascript", "/usr/bin"],
    "markup": ["/usr/share/xml", "/usr/share/mime", "/usr/share/doc", "/usr/share/iso-codes", "/usr/share/metainfo",
               "/usr/share/gtk-doc", "/usr/share/polkit-1", "/usr/share/fontconfig", "/usr/share/glib-2.0",
               "/usr/share/javascript", "/usr/share/gitweb", "/usr/share/dbus-1"],
    "binary": ["/usr/bin", "/usr/lib/x86_64-linux-gnu", "/usr/share/zoneinfo", "/usr/share/terminfo"],
}

LANGUAGES = {
    "latin": ["de", "fr", "es", "it", "pt", "pt_BR", "pl", "cs", "sv", "nl", "da", "ro", "hu", "tr", "vi", "fi",
              "nb", "ca", "hr", "sk", "sl", "et", "lt", "lv", "eu", "gl", "id", "ms"],
    "cyrillic": ["ru", "uk", "bg", "be", "sr", "mk", "kk", "el"],
    "cjk": ["ja", "zh_CN", "zh_TW", "ko"],
    "arabic": ["ar", "ug"],
    "hebrew": ["he"],
    "indic": ["hi", "bn", "pa", "gu", "or", "ta", "te", "kn", "ml", "si"],
    "thai": ["th", "km"],
    "caucasian": ["ka", "hy"],
    # Ethiopic, too little of it for a model. Persian, Urdu, Sorani, Marathi
    # and Nepali are kept for an independent check and never read.
    "other": ["am"],
}

# Latin-script languages no model learns from: the benchmark reads them to
# show what a language the models never saw gets (a key, or a refusal, never
# a wrong key).
UNLEARNT_LATIN = ["af", "sq", "eo", "ga", "cy", "is", "oc", "ast", "bs", "nn", "fur", "az"]

IMAGE_ENDINGS = (".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".svg", ".svgz", ".xpm", ".tif", ".tiff", ".webp")
SOURCE_ENDINGS = (".pm", ".pl", ".pod", ".cmake", ".pas", ".pp", ".inc", ".sh", ".bash", ".zsh", ".vim", ".tcl",
                  ".el", ".js", ".c", ".h", ".cc", ".cpp", ".rb", ".lua", ".awk", ".sed", ".m4", ".mk", ".java")
MARKUP_ENDINGS = (".xml", ".html", ".htm", ".json", ".css", ".xsl", ".xsd", ".dtd", ".svg", ".policy", ".conf")


def packagemap():
    """Maps each file that a package installed to the package's name."""
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-5].split(":")[0]
        with open(listing, encoding="utf-8", errors="replace") as f:
            for line in f:
                owners.setdefault(line.rstrip("\n"), package)
    return owners


def intraining(package):
    """Seven packages in ten, chosen by their name, teach the models; the rest test them."""
    return hashlib.md5(package.encode()).digest()[0] < 179


class corpus:
    """Files by kind, each kind split into a training and a testing share."""

    def __init__(self, training):
        self.training = training
        self.owners = packagemap()
        self.taken = []  # the package of each file read, in order, for a manifest

    def took(self, path):
        self.taken.append(self.owners[path])

    def mine(self, path):
        package = self.owners.get(path)
        if package is None or os.path.islink(path) or not os.path.isfile(path):
            return False
        return intraining(package) == self.training

    def files(self, kind, test):
        for root in ROOTS[kind]:
            for folder, _, names in sorted(os.walk(root)):
                for name in sorted(names):
                    path = os.path.join(folder, name)
                    if name.lower().endswith(IMAGE_ENDINGS) or not self.mine(path):
                        continue
                    if test(folder, name, path):
                        yield path


def readall(path, limit=4 << 20):
    try:
        with open(path, "rb") as f:
            data = f.read(limit)
    except OSError:
        return b""
    if path.endswith(".gz") and data[:2] == b"\x1f\x8b":
        try:
            data = gzip.decompress(data)[:limit]
        except (OSError, EOFError):
            return b""
    return data


def istext(data):
    if not data or b"\0" in data:
        return False
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


def isascii(data):
    return istext(data) and max(data) < 128


def englishtext(c):
    """Prose in English: documentation, changelogs, licences."""
    def test(folder, name, path):
        lower = name.lower()
        return (lower.startswith(("copyright", "changelog", "readme", "news", "authors", "thanks", "todo"))
                or lower.endswith((".txt", ".txt.gz")) or folder == "/usr/share/common-licenses")
    for path in c.files("doc", test):
        data = readall(path)
        if isascii(data) and len(data) > 200:
            c.took(path)
            yield data


def mostrings(data):
    """The translated strings of a gettext catalogue."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, table = struct.unpack(order + "III", data[8:20])
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[table + 8 * i: table + 8 * i + 8])
        yield data[offset: offset + length]


def catalogues(c, script, languages=None):
    """Translated messages in the languages of one script (or those of them
    named), one catalogue at a time."""
    for lang in languages or LANGUAGES[script]:
        folder = f"/usr/share/locale/{lang}/LC_MESSAGES"
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if not name.endswith(".mo") or not c.mine(path):
                continue
            try:
                data = b"\n".join(s for s in mostrings(readall(path)) if s) + b"\n"
            except (struct.error, IndexError):
                continue
            if istext(data):
                c.took(path)
                yield data


# Text in one alphabet, made here from random bytes: what base64 (MIME,
# PEM, URL-safe, JWT), base32 and hex encoders write, and text of printable
# ASCII, of letters and digits, and of digits, in lines.
ENCODINGS = ("base64", "base32", "hex", "printable", "alnum", "digits")


def encoded(c, form, count=400):
    """Texts of one of ENCODINGS, different for the training and testing shares."""
    rng = random.Random(f"{form} {c.training}")
    for i in range(count):
        raw = rng.randbytes(rng.randrange(256, 24 << 10))
        if form == "base64":
            style = i % 5
            if style == 0:  # MIME: lines of 76
                text = base64.encodebytes(raw)
            elif style == 1:  # PEM: lines of 64 between armour lines
                body = base64.b64encode(raw)
                text = (b"-----BEGIN CERTIFICATE-----\n" + b"\n".join(body[k:k + 64] for k in range(0, len(body), 64))
                        + b"\n-----END CERTIFICATE-----\n")
            elif style == 2:  # one line
                text = base64.b64encode(raw) + b"\n"
            elif style == 3:  # URL-safe, unpadded
                text = base64.urlsafe_b64encode(raw).rstrip(b"=")
            else:  # JWTs, one a line
                lines = []
                for k in range(0, len(raw), 300):
                    part = raw[k:k + 300]
                    lines.append(b".".join(base64.urlsafe_b64encode(part[j:j + 100]).rstrip(b"=")
                                           for j in range(0, len(part), 100)))
                text = b"\n".join(lines) + b"\n"
        elif form == "base32":
            body = base64.b32encode(raw)
            text = b"\n".join(body[k:k + 64] for k in range(0, len(body), 64)) + b"\n"
        elif form == "hex":
            body = raw.hex().encode()
            if i % 3 == 1:
                body = body.upper()
            text = body if i % 3 == 2 else b"\n".join(body[k:k + 60] for k in range(0, len(body), 60)) + b"\n"
        else:
            alphabet = {"printable": bytes(range(32, 127)), "alnum": string.ascii_letters.encode() + string.digits.encode(),
                        "digits": string.digits.encode()}[form]
            body = bytes(alphabet[b % len(alphabet)] for b in raw)
            text = b"\n".join(body[k:k + 72] for k in range(0, len(body), 72)) + b"\n"
        yield text


def interleave(*sources):
    """The items of each source in turn, so that each has its share of a limited read."""
    sources = [iter(s) for s in sources]
    while sources:
        for s in list(sources):
            try:
                yield next(s)
            except StopIteration:
                sources.remove(s)


def interleavedlanguages(c, script, languages=None):
    """The catalogues of each language of the script (or of those named) in
    turn, so that each has its share of what is read (in order, the first
    languages alone would fill a model's share of a script with many)."""
    return interleave(*(catalogues(c, script, [lang]) for lang in languages or LANGUAGES[script]))


def utf16(c, order, scripts=("english", "latin", "cyrillic", "cjk"), bylanguage=False):
    """Text in UTF-16 (order "le" or "be"), from text in the scripts named, in
    turn; each script's languages in turn too where bylanguage."""
    def source(script):
        if script == "english":
            return englishtext(c)
        return interleavedlanguages(c, script) if bylanguage else catalogues(c, script)
    sources = [source(script) for script in scripts]
    for data in interleave(*sources):
        yield data.decode("utf-8").encode("utf-16-" + order)


def sourcecode(c):
    def test(folder, name, path):
        return name.endswith(SOURCE_ENDINGS) or folder == "/usr/bin"
    for path in c.files("source", test):
        data = readall(path, 1 << 20)
        if istext(data) and len(data) > 200 and (path.endswith(SOURCE_ENDINGS) or data.startswith(b"#!")):
            c.took(path)
            yield data


def markup(c):
    def test(folder, name, path):
        return name.lower().endswith(MARKUP_ENDINGS + tuple(e + ".gz" for e in MARKUP_ENDINGS))
    for path in c.files("markup", test):
        data = readall(path, 1 << 20)
        if istext(data) and len(data) > 200:
            c.took(path)
            yield data


def tables(c):
    """Tabular text, as comma-separated values: what dpkg knows of each package."""
    fields = ("Package", "Version", "Installed-Size", "Architecture", "Priority", "Section", "Maintainer")
    rows = []
    with open("/var/lib/dpkg/status", encoding="utf-8", errors="replace") as f:
        record = {}
        for line in list(f) + [""]:
            line = line.rstrip("\n")
            if not line:
                if record.get("Package") and intraining(record["Package"]) == c.training:
                    rows.append(record)
                record = {}
            elif not line.startswith(" ") and ":" in line:
                key, value = line.split(":", 1)
                record[key] = value.strip()
    def quoted(v):
        return '"' + v.replace('"', '""') + '"' if any(ch in v for ch in ',"') else v
    for start in range(0, len(rows), 40):
        lines = [",".join(fields)]
        for i, r in enumerate(rows[start:start + 40]):
            lines.append(",".join(quoted(r.get(k, "")) for k in fields))
            c.taken.append(r["Package"])
        yield ("\n".join(lines) + "\n").encode()
    for path in glob.glob("/usr/share/distro-info/*.csv") + glob.glob("/usr/share/zoneinfo/*.tab"):
        if c.mine(path):
            c.took(path)
            yield readall(path).replace(b"\t", b",")
    # What the file system knows of each package's documentation.
    lines = ["path,package,bytes,blocks,mode,modified"]
    for path in c.files("doc", lambda folder, name, path: True):
        st = os.lstat(path)
        c.took(path)
        lines.append(f"{quoted(path)},{c.owners[path]},{st.st_size},{st.st_blocks},{st.st_mode & 0o7777:o},"
                     f"{st.st_mtime:.3f}")
        if len(lines) == 60:
            yield ("\n".join(lines) + "\n").encode()
            lines = ["path,package,bytes,blocks,mode,modified"]


def executables(c):
    """Executables and shared libraries (only the top level of the multiarch folder)."""
    def test(folder, name, path):
        return folder in ("/usr/bin", "/usr/lib/x86_64-linux-gnu")
    for path in c.files("binary", test):
        data = readall(path, 4 << 20)
        if data[:4] == b"\x7fELF":
            c.took(path)
            yield data


def binaries(c):
    """Other binary files: time zones and terminal descriptions."""
    def test(folder, name, path):
        return folder.startswith(("/usr/share/zoneinfo", "/usr/share/terminfo"))
    for path in c.files("binary", test):
        data = readall(path)
        if data and not istext(data):
            c.took(path)
            yield data
