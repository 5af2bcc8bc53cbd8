#!/usr/bin/env python3
"""Packing benchmark: tavro's packing step against `tar --format=gnu -cf - DIR | zstd -9`.

Generates a site (default 5,000 files, 200 MB, mixed text and binary) unless a
directory is given, runs both on the same tree in the same run (warm cache, best of N),
and prints wall time and peak memory (sum of the processes' peak RSS) with the ratios.

usage: bench/pack_bench.py BUILD_DIR [--files N] [--mb M] [--runs R] [--dir DIR]
(build the executable first: cmake --build BUILD_DIR --target pack_bench)
"""
import argparse, os, random, shutil, subprocess, sys, tempfile, time

WORDS = ("the quick brown fox jumps over lazy dog static site deploy build layer "
         "function return const let var import export class div span href src "
         "margin padding color display flex grid").split()


def generate(root, files, total_mb):
    rng = random.Random(42)
    pool = " ".join(rng.choice(WORDS) for _ in range(400_000)).encode()
    total = total_mb * 1024 * 1024
    per_file = total // files
    for i in range(files):
        sub = os.path.join(root, f"section{i % 50:02d}", f"part{i % 7}")
        os.makedirs(sub, exist_ok=True)
        size = max(1, int(per_file * rng.uniform(0.2, 1.8)))
        if i % 3 == 0:  # binary: images, fonts (incompressible)
            data, name = os.urandom(size), f"asset{i}.bin"
        else:  # text: html, js, css
            start = rng.randrange(0, len(pool) - 1)
            data = (pool[start:] + pool)[:size]
            name = f"page{i}.html"
        with open(os.path.join(sub, name), "wb") as f:
            f.write(data)


def run_measured(argv_list, stdout_last):
    """Starts a pipeline; returns (wall seconds, sum of peak RSS in KiB)."""
    start = time.monotonic()
    procs, prev = [], None
    for k, argv in enumerate(argv_list):
        last = k == len(argv_list) - 1
        p = subprocess.Popen(argv, stdin=prev, stdout=stdout_last if last else subprocess.PIPE)
        if prev is not None:
            prev.close()
        prev = p.stdout
        procs.append(p)
    peak = 0
    for p in procs:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            sys.exit(f"{argv_list} failed with {p.returncode}")
        peak += usage.ru_maxrss
    return time.monotonic() - start, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--mb", type=int, default=200)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--dir")
    a = ap.parse_args()
    exe = os.path.join(a.build_dir, "bench", "pack_bench")
    tmp = None
    site = a.dir
    if not site:
        tmp = tempfile.mkdtemp(prefix="tavro-bench-")
        site = os.path.join(tmp, "site")
        generate(site, a.files, a.mb)
    try:
        with open(os.devnull, "wb") as null:
            ours = [exe, site]
            tools = [["tar", "--format=gnu", "-cf", "-", "-C", site, "."], ["zstd", "-9", "-q", "-c"]]
            run_measured([ours], null)  # warm the page cache
            t = [run_measured([ours], null) for _ in range(a.runs)]
            g = [run_measured(tools, null) for _ in range(a.runs)]
        tw, tm = min(x[0] for x in t), max(x[1] for x in t)
        gw, gm = min(x[0] for x in g), max(x[1] for x in g)
        print(subprocess.run([exe, site], capture_output=True, text=True).stdout.strip())
        print(f"tavro pack:        {tw:7.3f} s  {tm / 1024:8.1f} MiB peak")
        print(f"tar | zstd -9:     {gw:7.3f} s  {gm / 1024:8.1f} MiB peak")
        print(f"ratio (tavro/tools): wall {tw / gw:.2f}, memory {tm / gm:.1f}")
    finally:
        if tmp:
            shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
