"""Timings of the vokra package (run by bench/python/run.sh).

    bench.py [--runs N] IPTV_FILE PLAIN_FILE CUE_FILE
    bench.py --peak MODE FILE        (one run in this process; prints peak RSS in kB)

Modes, each from the file's bytes already in memory:
  parse    Parser.parse: the library's parse and the Result object
  titles   parse, then every item's title and duration_ms: the facts the
           python3-m3u8 run reads
  items    parse, then every item's location, title, duration_ms and
           attribute pairs as Python objects ("bytes to Python objects")
  to_dict  parse, then Result.to_dict(): the whole result as dicts and lists
  m3u8     Debian's python3-m3u8: decode, m3u8.loads, then every segment's
           title and duration (the same #EXTINF facts); its row says so when
           it cannot read the input
MB/s is the best of the samples (the least disturbed one: the machine may be
shared); a sample repeats the work until it has used 0.2 s of the process's
CPU time, which other load on the machine disturbs less than the clock.
Threads: 4 threads, each with its own Parser, doing the same work as one
thread does alone, timed as a whole by the clock (CPU time adds up across
threads), best of the samples; beside them 4 processes doing the same, which
share no GIL and so show what the machine itself allows; the load average is
printed too.
"""

import argparse
import concurrent.futures as cf
import multiprocessing
import os
import subprocess
import sys
import threading
import time

import vokra


def run_parse(parser, data):
    return parser.parse(data)


def run_titles(parser, data):
    return [(i.title, i.duration_ms) for i in parser.parse(data).items]


def run_items(parser, data):
    r = parser.parse(data)
    return [(i.location, i.title, i.duration_ms, i.attributes) for i in r.items]


def run_to_dict(parser, data):
    return parser.parse(data).to_dict()


def run_m3u8(_parser, data):
    import m3u8

    playlist = m3u8.loads(data.decode("utf-8"))
    return [(s.title, s.duration) for s in playlist.segments]


MODES = {"parse": run_parse, "titles": run_titles, "items": run_items, "to_dict": run_to_dict, "m3u8": run_m3u8}


def count(mode, data):
    out = MODES[mode](vokra.Parser(), data)
    if mode == "parse":
        return len(out.items)
    if mode == "to_dict":
        return out["item_count"]
    return len(out)


def sample(work, nbytes, min_time=0.2):
    reps, start = 0, time.process_time()
    while True:
        work()
        reps += 1
        elapsed = time.process_time() - start
        if elapsed >= min_time:
            return nbytes * reps / elapsed / 1e6


def rate(mode, data, runs):
    parser, fn = vokra.Parser(), MODES[mode]
    fn(parser, data)  # one untimed run: the parser's buffers, imports
    return max(sample(lambda: fn(parser, data), len(data)) for _ in range(runs))


def _work(args):
    # One worker's share: `reps` runs of `mode` on a Parser of its own.
    mode, data, reps = args
    fn, parser = MODES[mode], vokra.Parser()
    fn(parser, data)  # its buffers, before the clock runs
    barrier_wait()
    for _ in range(reps):
        fn(parser, data)


_barrier = None


def barrier_wait():
    if _barrier is not None:
        _barrier.wait()


def parallel_rate(mode, data, runs, workers, pool_type, reps=8):
    """MB/s of `workers` threads or processes, each doing `reps` runs, by
    the clock, best of `runs` samples. Each sample starts the workers anew;
    the clock starts when all are ready."""
    global _barrier
    samples = []
    for _ in range(runs):
        if pool_type is cf.ThreadPoolExecutor:
            _barrier = threading.Barrier(workers + 1)
            pool = cf.ThreadPoolExecutor(max_workers=workers)
        else:
            _barrier = multiprocessing.Barrier(workers + 1)
            pool = cf.ProcessPoolExecutor(max_workers=workers, initializer=_set_barrier, initargs=(_barrier,))
        with pool:
            futures = [pool.submit(_work, (mode, data, reps)) for _ in range(workers)]
            _barrier.wait()
            start = time.perf_counter()
            for f in futures:
                f.result()
            samples.append(workers * reps * len(data) / (time.perf_counter() - start) / 1e6)
        _barrier = None
    return max(samples)


def _set_barrier(barrier):
    global _barrier
    _barrier = barrier


def vm_hwm_kb():
    # The high-water mark of this process's own memory. (ru_maxrss would
    # count the parent's pages that the forked child started with.)
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM in /proc/self/status")


def peak_kb(mode, path):
    out = subprocess.run([sys.executable, __file__, "--peak", mode, path], capture_output=True, text=True, check=True)
    return int(out.stdout)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--runs", type=int, default=5)
    args.add_argument("--peak", nargs=2, metavar=("MODE", "FILE"))
    args.add_argument("files", nargs="*")
    ns = args.parse_args()
    if ns.peak:
        mode, path = ns.peak
        with open(path, "rb") as f:
            data = f.read()
        result = MODES[mode](vokra.Parser(), data)
        print(vm_hwm_kb())
        del result
        return

    iptv, plain, cue = ns.files
    rows = []
    every = ("parse", "titles", "items", "to_dict")
    for path, modes in ((iptv, every + ("m3u8",)), (plain, every + ("m3u8",)), (cue, every)):
        with open(path, "rb") as f:
            data = f.read()
        label = f"{os.path.basename(path)} {len(data) / 1e6:.1f} MB" if len(data) > 1e5 else \
            f"{os.path.basename(path)} {len(data) / 1e3:.1f} kB"
        for mode in modes:
            try:
                n = count(mode, data)
            except ValueError as e:  # python3-m3u8 on a line it cannot read
                rows.append((label, mode, f"fails: {type(e).__name__}: {str(e)[:40]}...", None, None))
                continue
            runs = ns.runs if mode != "m3u8" else max(1, min(ns.runs, 3))
            rows.append((label, mode, n, rate(mode, data, runs), peak_kb(mode, path) / 1024))
    print("| input | run | items | MB/s | peak RSS MB |")
    print("|---|---|---:|---:|---:|")
    for label, mode, n, mbs, peak in rows:
        if mbs is None:
            print(f"| {label} | {mode} | {n} | - | - |")
        else:
            print(f"| {label} | {mode} | {n} | {mbs:,.1f} | {peak:.0f} |")
    by = {(r[0], r[1]): r[3] for r in rows}
    print()
    for label in dict.fromkeys(r[0] for r in rows):
        if by.get((label, "m3u8")):
            print(f"on {label}: vokra titles / python3-m3u8 {by[(label, 'titles')] / by[(label, 'm3u8')]:.1f}x, "
                  f"vokra items / python3-m3u8 {by[(label, 'items')] / by[(label, 'm3u8')]:.1f}x")
    iptv_label = rows[0][0]
    print()
    with open("/proc/loadavg") as f:
        print(f"load average before the thread runs: {' '.join(f.read().split()[:3])}")
    print()
    print("| input | run | 1 thread MB/s | 4 threads MB/s | ratio | 4 processes MB/s | ratio |")
    print("|---|---|---:|---:|---:|---:|---:|")
    with open(iptv, "rb") as f:
        data = f.read()
    for mode in ("parse", "items"):
        one = parallel_rate(mode, data, ns.runs, 1, cf.ThreadPoolExecutor)
        threads = parallel_rate(mode, data, ns.runs, 4, cf.ThreadPoolExecutor)
        procs = parallel_rate(mode, data, ns.runs, 4, cf.ProcessPoolExecutor)
        print(f"| {iptv_label} | {mode} | {one:,.1f} | {threads:,.1f} | {threads / one:.2f}x "
              f"| {procs:,.1f} | {procs / one:.2f}x |")


if __name__ == "__main__":
    main()
