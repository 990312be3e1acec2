#!/usr/bin/env python3
"""Whole-process comparison of rkxor with the tools people use instead.

Makes its own test files, runs every tool on the same files interleaved over
several rounds, and prints a Markdown table of median wall times, ratios to
each work's anchor (the first tool listed) and peak resident memory (as
/usr/bin/time reports it), then the targets. Writes an SVG chart with gnuplot
when it is installed. Removes its files when done.

usage: compare.py RKXOR [--rounds N] [--small-rounds N] [--svg FILE] [--scale F]
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

KEY = "0123456789a"  # 11 bytes, like a generated key
CRACKKEY = "a 23-byte key to find.."
MIB = 1 << 20

PYXOR = r"""
import sys
data = open(sys.argv[1], 'rb').read()
key = sys.argv[3].encode()
stream = (key * (len(data) // len(key) + 1))[:len(data)]
out = (int.from_bytes(data, 'big') ^ int.from_bytes(stream, 'big')).to_bytes(len(data), 'big')
open(sys.argv[2], 'wb').write(out)
"""
PYUNHEX = r"""
import sys
open(sys.argv[2], 'wb').write(bytes.fromhex(open(sys.argv[1]).read()))
"""


class Refused(list):
    """An argv that the tool must refuse, with exit status 1: a crib the message does not hold."""


def run(argv, stdout_path, rss_path):
    """Runs argv once under /usr/bin/time; returns (seconds, peak RSS in KiB)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_path] + argv,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
    finally:
        if stdout_path:
            out.close()
    if proc.returncode != (1 if isinstance(argv, Refused) else 0):
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}\n{proc.stderr.decode(errors='replace')}")
    with open(rss_path) as f:
        return seconds, int(f.read().split()[-1])


def startup(tools, out, rounds):
    """Times each tool started directly, without /usr/bin/time (whose own start-up
    would be most of what is timed), interleaved over rounds, out removed before
    each run and standard output opened before the clock starts, as run() does.
    tools: [(name, argv, stdout path or None)]. Returns {name: [seconds]}."""
    devnull = os.open(os.devnull, os.O_RDWR)
    times = {name: [] for name, _, _ in tools}
    try:
        for round_ in range(rounds):
            shift = round_ % len(tools)
            for name, argv, stdout_path in tools[shift:] + tools[:shift]:
                if os.path.exists(out):
                    os.unlink(out)
                fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if stdout_path else devnull
                try:
                    start = time.perf_counter()
                    pid = os.posix_spawn(shutil.which(argv[0]), argv, os.environ,
                                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                                       (os.POSIX_SPAWN_DUP2, fd, 1),
                                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
                    _, status = os.waitpid(pid, 0)
                    times[name].append(time.perf_counter() - start)
                finally:
                    if fd != devnull:
                        os.close(fd)
                if os.waitstatus_to_exitcode(status) != 0:
                    sys.exit(f"failed ({os.waitstatus_to_exitcode(status)}): {' '.join(argv)}")
    finally:
        os.close(devnull)
    return times


def writerandom(path, size):
    with open("/dev/urandom", "rb") as src, open(path, "wb") as dst:
        left = size
        while left:
            chunk = src.read(min(left, 8 * MIB))
            dst.write(chunk)
            left -= len(chunk)


def makefiles(work, size, tag):
    """Writes the inputs of one size: random bytes, and hex text as long (of half as many bytes)."""
    p = {}
    p["raw"] = os.path.join(work, f"raw{tag}.bin")
    writerandom(p["raw"], size)
    p["half"] = os.path.join(work, f"half{tag}.bin")
    with open(p["raw"], "rb") as src, open(p["half"], "wb") as dst:
        dst.write(src.read(size // 2))
    p["hex"] = os.path.join(work, f"half{tag}.hex")
    p["upper"] = os.path.join(work, f"upper{tag}.hex")  # basenc reads only upper-case base16
    with open(p["half"], "rb") as src, open(p["hex"], "w") as dst, open(p["upper"], "w") as up:
        while chunk := src.read(8 * MIB):
            dst.write(chunk.hex())
            up.write(chunk.hex().upper())
    return p


def works(rkxor, p, out, label, full):
    """Each work: (name, [(tool, argv, stdout path or None)], whether out exists before each run).
    The first tool is the work's anchor. The slowest peers run only when full is set."""
    aes = ["openssl", "enc", "-aes-128-ctr", "-K", "00" * 16, "-iv", "00" * 16, "-nosalt"]
    half = "512 MiB" if label == "1 GiB" else "256 MiB"
    raw = [
        ("cat", ["cat", p["raw"]], out),
        ("dd bs=128K", ["dd", "if=" + p["raw"], "of=" + out, "bs=128K", "status=none"], None),
        ("rkxor", [rkxor, "--if", p["raw"], "--of", out, "--k", KEY], None),
        ("openssl aes-128-ctr", aes + ["-in", p["raw"], "-out", out], None),
    ]
    if full:
        raw.append(("python XOR", [sys.executable, "-c", PYXOR, p["raw"], out, KEY], None))
    replace = [
        ("dd conv=fsync", ["dd", "if=" + p["raw"], "of=" + out, "bs=128K", "conv=fsync", "status=none"], None),
        ("dd oflag=direct bs=4M (the disk)", ["dd", "if=" + p["raw"], "of=" + out, "bs=4M", "oflag=direct",
                                              "status=none"], None),
        ("rkxor", [rkxor, "--if", p["raw"], "--of", out, "--k", KEY], None),
    ]
    hexout = [
        ("basenc --base16 -w0", ["basenc", "--base16", "-w0", p["half"]], out),
        ("cat of the text", ["cat", p["hex"]], out),
        ("rkxor --ox", [rkxor, "--if", p["half"], "--of", out, "--ox", "--k", KEY], None),
        ("rkxor to console", [rkxor, "--if", p["half"], "--k", KEY], out),
    ]
    if full:
        hexout.append(("xxd -p", ["xxd", "-p", p["half"]], out))
    hexin = [
        ("basenc -d --base16", ["basenc", "-d", "--base16", p["upper"]], out),
        ("cat of the text", ["cat", p["hex"]], out),
        ("rkxor --ix", [rkxor, "--if", p["hex"], "--ix", "--of", out, "--k", KEY], None),
        ("rkxor --ix --ox", [rkxor, "--if", p["hex"], "--ix", "--of", out, "--ox", "--k", KEY], None),
        ("rkxor --ix to console", [rkxor, "--if", p["hex"], "--ix", "--k", KEY], out),
    ]
    if full:
        hexin += [("xxd -r -p", ["xxd", "-r", "-p", p["hex"]], out),
                  ("python bytes.fromhex", [sys.executable, "-c", PYUNHEX, p["hex"], out], None)]
    return [
        (f"raw XOR, {label} to a new file", raw, False, ("raw", label)),
        (f"raw XOR, {label} replacing a file durably", replace, True, ("replace", label)),
        (f"hex output, {half} to {label} of text", hexout, False, ("hexout", label)),
        (f"hex input, {label} of text to {half}", hexin, False, ("hexin", label)),
    ]


def measure(table, rounds, out, work, source):
    times = {(w, t): [] for w, tools, *_ in table for t, _, _ in tools}
    rss = {(w, t): 0 for w, tools, *_ in table for t, _, _ in tools}
    for round_ in range(rounds):
        for w, tools, existing, *_ in table:
            # Rotate the order each round, so no tool always runs first.
            shift = round_ % len(tools)
            for tool, argv, stdout_path in tools[shift:] + tools[:shift]:
                if os.path.exists(out):
                    os.unlink(out)
                if existing:
                    # The file to replace, written and on disk before the clock starts.
                    shutil.copyfile(source[w], out)
                    os.sync()
                seconds, peak = run(argv, stdout_path, os.path.join(work, "rss"))
                times[(w, tool)].append(seconds)
                rss[(w, tool)] = max(rss[(w, tool)], peak)
        print(f"round {round_ + 1}/{rounds} done", file=sys.stderr)
    return times, rss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rkxor")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--small-rounds", type=int, default=61)
    parser.add_argument("--startup-rounds", type=int, default=1001)
    parser.add_argument("--scale", type=float, default=1.0, help="shrink the files, for a quick look")
    parser.add_argument("--svg", help="write a chart of the ratios to their anchors here")
    args = parser.parse_args()
    rkxor = os.path.abspath(args.rkxor)

    work = tempfile.mkdtemp(prefix="rkxor-bench-")
    try:
        out = os.path.join(work, "out")
        table = []
        source = {}
        for size, label, full in ((512 * MIB, "512 MiB", True), (1024 * MIB, "1 GiB", False)):
            p = makefiles(work, int(size * args.scale), label.replace(" ", ""))
            for work_ in works(rkxor, p, out, label, full):
                table.append(work_)
                source[work_[0]] = p["raw"]
        times, rss = measure(table, args.rounds, out, work, source)
        # Key recovery: English ciphertext, the key given against the key recovered.
        english = bytearray()
        for name in sorted(os.listdir("/usr/share/common-licenses")):
            path = os.path.join("/usr/share/common-licenses", name)
            if os.path.isfile(path):
                english += open(path, "rb").read()
        size = int(256 * MIB * args.scale)
        plain = os.path.join(work, "english.txt")
        with open(plain, "wb") as f:
            left = size
            while left > 0:
                f.write(english[:left])
                left -= len(english)
        cipher = os.path.join(work, "english.xor")
        subprocess.run([rkxor, "--if", plain, "--of", cipher, "--k", CRACKKEY], check=True,
                       stdout=subprocess.DEVNULL)
        os.unlink(plain)
        cracktable = [("key recovery, 256 MiB of English ciphertext", [
            ("rkxor --k (the key given)", [rkxor, "--if", cipher, "--of", out, "--k", CRACKKEY], None),
            ("rkxor --crack", [rkxor, "--if", cipher, "--of", out, "--crack"], None)], False, ("crack", "256 MiB"))]
        # The memory rows of key recovery: a file read whole before, a crib, hex text.
        small_cipher = os.path.join(work, "english4.xor")
        with open(cipher, "rb") as f, open(small_cipher, "wb") as g:
            g.write(f.read(int(4 * MIB * args.scale)))
        hex_cipher = os.path.join(work, "english4.hex")
        subprocess.run([rkxor, "--if", small_cipher, "--of", hex_cipher, "--ox", "--k", "K"],
                       check=True, stdout=subprocess.DEVNULL)
        cracktable.append(("key recovery, 4 MiB of English ciphertext", [
            ("rkxor --k (the key given)", [rkxor, "--if", small_cipher, "--of", out, "--k", CRACKKEY], None),
            ("rkxor --crack", [rkxor, "--if", small_cipher, "--of", out, "--crack"], None),
            ("rkxor --crack --crib", [rkxor, "--if", small_cipher, "--of", out, "--crack", "--crib", "GNU"], None),
            ("rkxor --crack --ix (8 MiB of hex text)", [rkxor, "--if", hex_cipher, "--ix", "--of", out, "--crack"],
             None)], False, ("crack", "4 MiB")))
        # A crib the message does not hold: the message's own key is found, then
        # every placement of the crib is weighed (the most the crib analysis holds).
        cribtools = []
        for label, size in (("100 kB", 100000), ("1 MiB", MIB), ("4 MiB", 4 * MIB), ("64 MiB", 64 * MIB)):
            path = os.path.join(work, f"english{size}.xor")
            with open(cipher, "rb") as f, open(path, "wb") as g:
                g.write(f.read(int(size * args.scale)))
            cribtools.append((f"rkxor --crack --crib zqxj, {label}",
                              Refused([rkxor, "--if", path, "--of", out, "--crack", "--crib", "zqxj"]), None))
        cracktable.append(("key recovery, a crib not in the English ciphertext (refused)", cribtools, False,
                           ("crib", "100 kB-64 MiB")))
        ctimes, crss = measure(cracktable, args.rounds, out, work, source)
        times.update(ctimes)
        rss.update(crss)
        table += cracktable
        small = os.path.join(work, "small.bin")
        with open(small, "wb") as f:
            f.write(os.urandom(100))
        smalltable = [("a 100-byte file to a new file", [
            ("cat", ["cat", small], out),
            ("rkxor", [rkxor, "--if", small, "--of", out, "--k", KEY], None)], False, ("small", "100 B"))]
        stimes, srss = measure(smalltable, args.small_rounds, out, work, source)
        times.update(stimes)
        rss.update(srss)
        # Start-up alone: the same runs, timed without /usr/bin/time.
        starttable = [("start-up: a 100-byte file to a new file, started directly", [
            ("cat", ["cat", small], out),
            ("rkxor", [rkxor, "--if", small, "--of", out, "--k", KEY], None)], False, ("startup", "100 B"))]
        for w, tools, *_ in starttable:
            for tool, seconds in startup(tools, out, args.startup_rounds).items():
                times[(w, tool)] = seconds
                rss[(w, tool)] = None
        report(table + smalltable + starttable, times, rss, args)
        if args.svg and shutil.which("gnuplot"):
            plot(table, times, args.svg, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(table, times, rss, args):
    median = {k: statistics.median(v) for k, v in times.items()}
    cpu = "unknown processor"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    print(f"Measured {time.strftime('%Y-%m-%d')} on {cpu}, {os.cpu_count()} cores, "
          f"{platform.system()} {platform.release()}; median of {args.rounds} interleaved rounds "
          f"({args.small_rounds} for the 100-byte file, {args.startup_rounds} for start-up); "
          f"command: `make bench`.\n")
    print("| work | tool | median s | / anchor | peak RSS MiB |")
    print("|---|---|---:|---:|---:|")
    for w, tools, *_ in table:
        base = median[(w, tools[0][0])]
        for tool, _, _ in tools:
            peak = "-" if rss[(w, tool)] is None else f"{rss[(w, tool)] / 1024:.1f}"
            seconds = f"{median[(w, tool)]:.{3 if median[(w, tool)] >= 0.01 else 4}f}"
            print(f"| {w} | {tool} | {seconds} | {median[(w, tool)] / base:.2f} | {peak} |")
    print("\n| target | size | measured | goal | met |")
    print("|---|---|---:|---:|---|")

    def row(name, size, value, goal):
        print(f"| {name} | {size} | {value:.3f} | {goal} | {'yes' if value <= goal else 'no'} |")

    by = {key: w for w, _, _, key in table}
    m = median
    for label in ("512 MiB", "1 GiB"):
        raw, rep = by[("raw", label)], by[("replace", label)]
        hexo, hexi = by[("hexout", label)], by[("hexin", label)]
        row("raw XOR to a new file / cat", label, m[(raw, "rkxor")] / m[(raw, "cat")], 0.80)
        row("hex output / basenc --base16 -w0", label, m[(hexo, "rkxor --ox")] / m[(hexo, "basenc --base16 -w0")], 0.30)
        row("hex input / basenc -d", label, m[(hexi, "rkxor --ix")] / m[(hexi, "basenc -d --base16")], 0.05)
        row("replacing a file durably / dd conv=fsync", label, m[(rep, "rkxor")] / m[(rep, "dd conv=fsync")], 0.90)
        row("replacing a file durably / the disk (dd oflag=direct)", label,
            m[(rep, "rkxor")] / m[(rep, "dd oflag=direct bs=4M (the disk)")], 1.0)
        row("console hex output / --ox", label, m[(hexo, "rkxor to console")] / m[(hexo, "rkxor --ox")], 1.1)
    crack = by[("crack", "256 MiB")]
    row("--crack / the key given", "256 MiB",
        m[(crack, "rkxor --crack")] / m[(crack, "rkxor --k (the key given)")], 1.5)
    start = by[("startup", "100 B")]
    row("start-up: 100-byte file / cat, started directly", "100 B",
        median[(start, "rkxor")] / median[(start, "cat")], 1.20)
    crib = by[("crib", "100 kB-64 MiB")]
    cribpeak = max(v for (w, t), v in rss.items()
                   if (w == crib or t.startswith("rkxor --crack --crib")) and v is not None) / 1024
    print(f"| peak RSS of rkxor --crack --crib, MiB | 100 kB-64 MiB | {cribpeak:.1f} | 8 | "
          f"{'yes' if cribpeak <= 8 else 'no'} |")
    peak = max(v for (w, t), v in rss.items() if t.startswith("rkxor") and v is not None) / 1024
    print(f"| peak RSS of rkxor, MiB | any | {peak:.1f} | 8 | {'yes' if peak <= 8 else 'no'} |")


def plot(table, times, svg, work):
    median = {k: statistics.median(v) for k, v in times.items()}
    chart = []
    for w, tools, _, (_, label) in table:
        if label != "512 MiB":
            continue  # one size is enough for the picture
        base = median[(w, tools[0][0])]
        for tool, _, _ in tools[1:]:
            chart.append((f"{w.split(',')[0]}{' (replacing)' if 'replacing' in w else ''}: {tool} / {tools[0][0]}",
                          median[(w, tool)] / base))
    data = os.path.join(work, "chart.dat")
    with open(data, "w") as f:
        for i, (label, ratio) in enumerate(chart):
            f.write(f'{i} {ratio:.3f} "{label}"\n')
    script = f"""
set terminal svg size 1000,{120 + 26 * len(chart)} font "sans,11" background "white"
set output "{svg}"
set title "Time relative to each work's anchor, 512 MiB (lower is faster; log scale)"
set style fill solid 0.8
set logscale x
set xrange [0.02:*]
set yrange [-1:{len(chart)}]
set ytics nomirror
set grid xtics
set arrow from 1, graph 0 to 1, graph 1 nohead dashtype 2
unset key
plot "{data}" using (sqrt(0.02*$2)):1:(0.02):2:($1-0.35):($1+0.35):yticlabels(3) with boxxyerror notitle, \\
     "{data}" using 2:1:(sprintf("%.2f", $2)) with labels left offset 0.5,0 notitle
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
