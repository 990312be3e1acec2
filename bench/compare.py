#!/usr/bin/env python3
"""Whole-process comparison of rkxor with the tools people use instead.

Makes its own test files, runs every tool on the same files interleaved over
several rounds, and prints a Markdown table of median wall times, ratios and
peak resident memory (as /usr/bin/time reports it). Writes an SVG chart with gnuplot when it is
installed. Removes its files when done.

usage: compare.py RKXOR [--rounds N] [--svg FILE] [--scale F]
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
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}\n{proc.stderr.decode(errors='replace')}")
    with open(rss_path) as f:
        return seconds, int(f.read().split()[-1])


def makefiles(work, scale):
    """Writes the inputs: random bytes, and the hex text of half of them."""
    sizes = {"raw": int(1024 * MIB * scale), "half": int(256 * MIB * scale)}
    paths = {}
    for name, size in sizes.items():
        path = os.path.join(work, name + ".bin")
        with open("/dev/urandom", "rb") as src, open(path, "wb") as dst:
            left = size
            while left:
                chunk = src.read(min(left, 8 * MIB))
                dst.write(chunk)
                left -= len(chunk)
        paths[name] = path
    paths["hex"] = os.path.join(work, "half.hex")
    with open(paths["half"], "rb") as src, open(paths["hex"], "w") as dst:
        while chunk := src.read(8 * MIB):
            dst.write(chunk.hex())
    paths["small"] = os.path.join(work, "small.bin")
    with open(paths["small"], "wb") as dst:
        dst.write(os.urandom(100))
    return paths


def works(rkxor, p, out):
    """Each work: (name, [(tool, argv, stdout path or None)])."""
    aes = ["openssl", "enc", "-aes-128-ctr", "-K", "00" * 16, "-iv", "00" * 16, "-nosalt"]
    return [
        ("raw XOR, 1 GiB file to file", [
            ("cat", ["cat", p["raw"]], out),
            ("dd bs=128K", ["dd", "if=" + p["raw"], "of=" + out, "bs=128K", "status=none"], None),
            ("rkxor", [rkxor, "--if", p["raw"], "--of", out, "--k", KEY], None),
            ("openssl aes-128-ctr", aes + ["-in", p["raw"], "-out", out], None),
            ("python XOR", [sys.executable, "-c", PYXOR, p["raw"], out, KEY], None),
        ]),
        ("hex output, 256 MiB to 512 MiB", [
            ("cat (512 MiB)", ["cat", p["hex"]], out),
            ("rkxor --ox", [rkxor, "--if", p["half"], "--of", out, "--ox", "--k", KEY], None),
            ("rkxor to console", [rkxor, "--if", p["half"], "--k", KEY], out),
            ("basenc --base16 -w0", ["basenc", "--base16", "-w0", p["half"]], out),
            ("xxd -p", ["xxd", "-p", p["half"]], out),
        ]),
        ("hex input, 512 MiB to 256 MiB", [
            ("cat (512 MiB)", ["cat", p["hex"]], out),
            ("rkxor --ix", [rkxor, "--if", p["hex"], "--ix", "--of", out, "--k", KEY], None),
            ("rkxor --ix --ox", [rkxor, "--if", p["hex"], "--ix", "--of", out, "--ox", "--k", KEY], None),
            ("rkxor --ix to console", [rkxor, "--if", p["hex"], "--ix", "--k", KEY], out),
            ("basenc -d --base16", ["basenc", "-d", "--base16", p["hex"].replace("half.hex", "upper.hex")], out),
            ("xxd -r -p", ["xxd", "-r", "-p", p["hex"]], out),
            ("python bytes.fromhex", [sys.executable, "-c", PYUNHEX, p["hex"], out], None),
        ]),
        ("a 100-byte file", [
            ("cat", ["cat", p["small"]], out),
            ("rkxor", [rkxor, "--if", p["small"], "--of", out, "--k", KEY], None),
        ]),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rkxor")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--scale", type=float, default=1.0, help="shrink the files, for a quick look")
    parser.add_argument("--svg", help="write a chart of the ratios to cat here")
    args = parser.parse_args()
    rkxor = os.path.abspath(args.rkxor)

    work = tempfile.mkdtemp(prefix="rkxor-bench-")
    try:
        paths = makefiles(work, args.scale)
        # basenc reads only upper-case base16.
        with open(paths["hex"]) as src, open(os.path.join(work, "upper.hex"), "w") as dst:
            while chunk := src.read(8 * MIB):
                dst.write(chunk.upper())
        out = os.path.join(work, "out")
        table = works(rkxor, paths, out)
        times = {(w, t): [] for w, tools in table for t, _, _ in tools}
        rss = {(w, t): 0 for w, tools in table for t, _, _ in tools}
        for round_ in range(args.rounds):
            for w, tools in table:
                # Rotate the order each round, so no tool always runs first.
                shift = round_ % len(tools)
                for tool, argv, stdout_path in tools[shift:] + tools[:shift]:
                    if os.path.exists(out):
                        os.unlink(out)  # every tool writes a new file
                    seconds, peak = run(argv, stdout_path, os.path.join(work, "rss"))
                    times[(w, tool)].append(seconds)
                    rss[(w, tool)] = max(rss[(w, tool)], peak)
            print(f"round {round_ + 1}/{args.rounds} done", file=sys.stderr)
        report(table, times, rss, args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(table, times, rss, args, work):
    median = {k: statistics.median(v) for k, v in times.items()}
    cpu = "unknown processor"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    print(f"Measured {time.strftime('%Y-%m-%d')} on {cpu}, {os.cpu_count()} cores, "
          f"{platform.system()} {platform.release()}; median of {args.rounds} interleaved rounds; "
          f"command: `make bench`.\n")
    print("| work | tool | median s | / cat | peak RSS MiB |")
    print("|---|---|---:|---:|---:|")
    chart = []
    for w, tools in table:
        base = median[(w, tools[0][0])]
        for tool, _, _ in tools:
            ratio = median[(w, tool)] / base
            print(f"| {w} | {tool} | {median[(w, tool)]:.3f} | {ratio:.2f} | {rss[(w, tool)] / 1024:.1f} |")
            if tool != tools[0][0] and not w.startswith("a 100"):
                chart.append((f"{w.split(',')[0]}: {tool}", ratio))
    m = median
    raw, hexo, hexi = (w for w, _ in table[:3])
    rows = [
        ("raw XOR / cat", m[(raw, "rkxor")] / m[(raw, "cat")], 1.15),
        ("hex output / cat of 512 MiB", m[(hexo, "rkxor --ox")] / m[(hexo, "cat (512 MiB)")], 1.3),
        ("hex output / basenc", m[(hexo, "rkxor --ox")] / m[(hexo, "basenc --base16 -w0")], 0.4),
        ("hex input / cat of the text", m[(hexi, "rkxor --ix")] / m[(hexi, "cat (512 MiB)")], 1.1),
        ("hex input / basenc -d", m[(hexi, "rkxor --ix")] / m[(hexi, "basenc -d --base16")], 0.07),
        ("hex output, console / --of", m[(hexo, "rkxor to console")] / m[(hexo, "rkxor --ox")], 1.1),
        ("hex input, console / --of --ox", m[(hexi, "rkxor --ix to console")] / m[(hexi, "rkxor --ix --ox")], 1.1),
    ]
    peak = max(v for (w, t), v in rss.items() if t.startswith("rkxor")) / 1024
    print("\n| target | measured | goal | met |")
    print("|---|---:|---:|---|")
    for name, value, goal in rows:
        print(f"| {name} | {value:.2f} | {goal} | {'yes' if value <= goal else 'no'} |")
    print(f"| peak RSS of rkxor, MiB | {peak:.1f} | 8 | {'yes' if peak <= 8 else 'no'} |")
    small = table[3][0]
    print(f"| 100-byte file / cat | {m[(small, 'rkxor')] / m[(small, 'cat')]:.2f} | report | - |")
    if args.svg and shutil.which("gnuplot"):
        plot(chart, args.svg, work)


def plot(chart, svg, work):
    data = os.path.join(work, "chart.dat")
    with open(data, "w") as f:
        for i, (label, ratio) in enumerate(chart):
            f.write(f'{i} {ratio:.3f} "{label}"\n')
    script = f"""
set terminal svg size 900,{120 + 26 * len(chart)} font "sans,11" background "white"
set output "{svg}"
set title "Time relative to cat of the same data (lower is faster; log scale)"
set style fill solid 0.8
set logscale x
set xrange [0.5:*]
set yrange [-1:{len(chart)}]
set ytics nomirror
set grid xtics
set arrow from 1, graph 0 to 1, graph 1 nohead dashtype 2
unset key
plot "{data}" using (sqrt(0.5*$2)):1:(0.5):2:($1-0.35):($1+0.35):yticlabels(3) with boxxyerror, \\
     "{data}" using 2:1:(sprintf("%.2f", $2)) with labels left offset 0.5,0
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
