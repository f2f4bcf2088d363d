#!/usr/bin/env python3
"""What a large request store and a new one cost the request processor.

Every run under a quota counts the caller in FENWA.DB, records its request
and removes a few requests older than KeepDays.  This benchmark answers
one-name requests under a generous daily quota that the store counts:

  large store  a run on a store of 1,000,000 requests against a run on an
               empty store, median processor time of the runs taken in
               turns (target: at most 1.5 times), twice: the requests
               spread over 300 days (none older than KeepDays 365: nothing
               to remove), and over 730 days (half of them older, so that
               every run removes its most)
  32 at once   32 callers started at once on each large store: every one
               is answered, none logs a store failure
  new store    32 callers started at once on a new store, again and again:
               every one is answered, none logs a store failure

With a second bin directory (or a git revision, built here) the same is
measured for it, as the baseline the figures are compared with.

Usage: bench/store_size_bench.py [BIN-DIR] [BASELINE]   (default build/bin)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_util import (baseline_bin_dir, clear_packets, processor_args, processor_time,
                        verdict, write_thousand_file_node)

INDEX_LINES = 1000
STORE_REQUESTS = 1000000
STORE_DAYS = (300, 730)
STORE_CALLERS = 5000
PARALLEL = 32
RUNS = 21
NEW_STORE_BURSTS = 30
TARGET = 1.5


def write_node(root):
    """A 1,000-file area with its index, under a quota nothing reaches."""
    return write_thousand_file_node(root, "Quota 2:240/* Day Files 100000000\nKeepDays 365\n",
                                    INDEX_LINES)


def sent(work):
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return f.read().count(b"\r\n+")


def store_failures(work):
    path = os.path.join(work, "FENWA.LOG")
    if not os.path.exists(path):
        return 0
    with open(path, "rb") as f:
        return f.read().count(b"? Request store")


def one_run(binary, base, work, n):
    args = processor_args(binary, work, ["F%06d.ZIP" % (n % INDEX_LINES)])
    cpu, _ = processor_time(args, dict(os.environ, WQ=base), work)
    if sent(work) != 1 or store_failures(work):
        sys.exit("%s: a run on %s was not answered in full" % (binary, base))
    os.remove(os.path.join(work, "FENWA.LOG"))
    clear_packets(base)
    return cpu


def all_at_once(binary, base, root, first):
    """Wall time of PARALLEL runs started at once, and how many of them were
    not answered in full."""
    commands = []
    for n in range(PARALLEL):
        work = os.path.join(root, "p%02d" % n)
        os.makedirs(work, exist_ok=True)
        if os.path.exists(os.path.join(work, "FENWA.LOG")):
            os.remove(os.path.join(work, "FENWA.LOG"))
        commands.append((processor_args(binary, work, ["F%06d.ZIP" % (first + n)]), work))
    env = dict(os.environ, WQ=base)
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        running = [(subprocess.Popen(args, env=env, cwd=work, stdout=null, stderr=null), work)
                   for args, work in commands]
        for process, _ in running:
            process.wait()
    wall = time.perf_counter() - start
    missed = sum(1 for process, work in running
                 if process.returncode != 0 or sent(work) != 1 or store_failures(work))
    clear_packets(base)
    return wall, missed


def measure(label, bin_dir, scratch):
    binary = os.path.abspath(os.path.join(bin_dir, "fenwaos2"))
    filler = os.path.abspath(os.path.join(bin_dir, "fill_request_store"))
    root = os.path.join(scratch, label)
    empty_base = write_node(os.path.join(root, "empty"))
    work = os.path.join(root, "one")
    os.makedirs(work)
    ok = True
    for days in STORE_DAYS:
        large_base = write_node(os.path.join(root, "large%d" % days))
        subprocess.run([filler, os.path.join(large_base, "FENWA.DB"), str(STORE_REQUESTS),
                        str(days), str(STORE_CALLERS)], check=True)
        empty, large = [], []
        for n in range(RUNS):
            empty.append(one_run(binary, empty_base, work, n))
            large.append(one_run(binary, large_base, work, n))
        ratio = statistics.median(large) / statistics.median(empty)
        ok = ok and ratio <= TARGET
        print("%-8s large store over %d days: processor time %.4f s, empty store %.4f s:"
              " %.2f times (target %.1f) %s" % (label, days, statistics.median(large),
                                               statistics.median(empty), ratio, TARGET,
                                               verdict(ratio, TARGET)))
        wall, missed = all_at_once(binary, large_base, os.path.join(root, "parallel"), 0)
        ok = ok and missed == 0
        print("%-8s 32 at once on the large store over %d days: %.2f s, %d of %d not answered"
              " in full %s" % (label, days, wall, missed, PARALLEL, verdict(missed, 0)))

    missed_new, walls = 0, []
    for burst in range(NEW_STORE_BURSTS):
        base = write_node(os.path.join(root, "new%02d" % burst))
        wall, missed_here = all_at_once(binary, base, os.path.join(root, "parallel"), burst)
        missed_new += missed_here
        walls.append(wall)
    print("%-8s 32 at once on a new store, %d times: median %.2f s, %d of %d not answered"
          " in full %s" % (label, NEW_STORE_BURSTS, statistics.median(walls), missed_new,
                           NEW_STORE_BURSTS * PARALLEL, verdict(missed_new, 0)))
    return ok and missed_new == 0


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        ok = measure("this", bin_dir, scratch)
        if len(sys.argv) > 2:
            measure("baseline", baseline_bin_dir(sys.argv[2], scratch), scratch)
        return 0 if ok else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
