#!/usr/bin/env python3
"""What the request store costs the request processor.

Every answered request is recorded in $WQ/FENWA.DB, and a caller under a
quota is counted, decided and recorded in one transaction.  This benchmark
compares the processor with a build made before the store existed, on the
same node in the same run, the runs of both taken in turns:

  one name   a one-name request on a 1,000-line index, one run after
             another (target: at most 1.5 times the build without a store)
  parallel   32 requests of one caller started at once, each for a file of
             its own, under a daily quota that the store counts for each
             (target: at most 1.5 times the build without a store, which
             has no quota to count)

Usage: bench/request_store_bench.py [BIN-DIR] [BASELINE]
  BIN-DIR   the processor to measure (default build/bin)
  BASELINE  a directory holding a fenwaos2 built without the store, or a
            git revision to build it from (default 0bc43a0, the main line
            just before the processor used the store)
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

BASELINE_REVISION = "0bc43a0"
INDEX_LINES = 1000
PARALLEL = 32
RUNS = 21
ROUNDS = 7
TARGET = 1.5


def write_node(root, with_quota):
    """A 1,000-file area with its index; the quota only where the store is."""
    return write_thousand_file_node(
        root, "Quota 2:240/* Day Files 100000000\n" if with_quota else "", INDEX_LINES)


def request(work, binary, name):
    os.makedirs(work, exist_ok=True)
    return processor_args(binary, work, [name])


def all_at_once(commands, env):
    """Processor time of all runs together, and the wall time until the last ended."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        running = [subprocess.Popen(args, env=env, cwd=cwd, stdout=null, stderr=null)
                   for args, cwd in commands]
        processor = 0.0
        for process in running:
            _, status, usage = os.wait4(process.pid, 0)
            if status != 0:
                raise RuntimeError("%s ended with %d" % (process.args, status))
            processor += usage.ru_utime + usage.ru_stime
    return processor, time.perf_counter() - start


def sent(work):
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return f.read().count(b"\r\n+")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    baseline = sys.argv[2] if len(sys.argv) > 2 else BASELINE_REVISION
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        baseline = baseline_bin_dir(baseline, scratch)
        sides = {}
        for label, directory, quota in (("store", bin_dir, True), ("without", baseline, False)):
            root = os.path.join(scratch, label)
            base = write_node(root, quota)
            binary = os.path.abspath(os.path.join(directory, "fenwaos2"))
            sides[label] = (binary, base, root, dict(os.environ, WQ=base))

        single = {label: [] for label in sides}
        for run in range(RUNS):
            for label, (binary, base, root, env) in sides.items():
                work = os.path.join(root, "one")
                args = request(work, binary, "F%06d.ZIP" % (run * 37 % INDEX_LINES))
                single[label].append(processor_time(args, env, work))
                if sent(work) != 1:
                    sys.exit("%s sent no file" % label)
                clear_packets(base)

        parallel = {label: [] for label in sides}
        for round_ in range(ROUNDS):
            for label, (binary, base, root, env) in sides.items():
                commands = []
                for n in range(PARALLEL):
                    work = os.path.join(root, "p%02d" % n)
                    commands.append((request(work, binary, "F%06d.ZIP" % (round_ * PARALLEL + n)),
                                     work))
                parallel[label].append(all_at_once(commands, env))
                for _, work in commands:
                    if sent(work) != 1:
                        sys.exit("%s: a parallel run sent no file" % label)
                clear_packets(base)
        recorded = subprocess.run(
            ["python3", "-c", "import sqlite3,sys; print(sqlite3.connect(sys.argv[1])"
             ".execute('SELECT COUNT(*) FROM requests').fetchone()[0])",
             os.path.join(sides["store"][1], "FENWA.DB")],
            capture_output=True, text=True, check=True).stdout.strip()

        print("requests recorded in the store: %s" % recorded)
        for what, times in (("one name", single), ("parallel", parallel)):
            def median(label, which):
                return statistics.median(t[which] for t in times[label])
            ratio = median("store", 0) / median("without", 0)
            print("%-9s processor time with the store %.4f s, without %.4f s: %.2f times"
                  " (target %.1f) %s" % (what, median("store", 0), median("without", 0), ratio,
                                         TARGET, verdict(ratio, TARGET)))
            print("%-9s wall time      with the store %.4f s, without %.4f s: %.2f times"
                  % ("", median("store", 1), median("without", 1),
                     median("store", 1) / median("without", 1)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
