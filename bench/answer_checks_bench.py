#!/usr/bin/env python3
"""What the checks made when a request is answered cost.

Before a file is listed for sending, the processor looks at it once more
(is it still a regular file, where does a link lead, when was it last
changed).  This benchmark answers `*.*` without limits over 200,000 real
files, spread over 20 open areas beside an empty secured one, with an
index stamp, and compares the processor with a build made before these
checks existed, on the same files in the same run.  The request store is
left unavailable, so that its record of every file sent is not counted
as the checks' cost.

Target: at most 1.5 times the time of the build without the checks.

Usage: bench/answer_checks_bench.py [BIN-DIR] [BASELINE]
  BIN-DIR   the processor to measure (default build/bin)
  BASELINE  a directory holding a fenwaos2 built without the checks, or a
            git revision to build it from (default 6d341d4, the main
            line just before the checks came), built as the project builds
            by default
"""
import os
import shutil
import statistics
import sys
import tempfile

from bench_util import (baseline_bin_dir, make_store_unavailable, processor_args, processor_time,
                        verdict)

BASELINE_REVISION = "6d341d4"
FILES = 200000
AREAS = 20
RUNS = 9
TARGET = 1.5


def write_node(root):
    """The areas with their files, and the index kltidx2 would write."""
    base = os.path.join(root, "base")
    os.makedirs(base)
    per_area = FILES // AREAS
    dirs = []
    with open(os.path.join(base, "NAMES.KLT"), "wb") as names:
        for area in range(AREAS):
            directory = os.path.join(root, "area%02d" % area) + "/"
            os.makedirs(directory)
            dirs.append(directory)
            for i in range(per_area):
                open(directory + "F%06d.DAT" % (area * per_area + i), "wb").close()
            # kltidx2 writes a directory's files in the order the directory gives them.
            names.write("".join("%s;%d;%d ;\r\n" % (name, area + 1, 1000 + i)
                                for i, name in enumerate(os.listdir(directory))).encode())
    secured = os.path.join(root, "secured") + "/"
    os.makedirs(secured)
    dirs.append(secured)
    with open(os.path.join(base, "DIRS.KLT"), "wb") as f:
        f.write("".join(d + "\r\n" for d in dirs).encode())
    with open(os.path.join(base, "STAMP.KLT"), "wb") as f:
        f.write(b"2 %d\r\n" % AREAS)
    # The request store cannot be opened (a directory stands in its place):
    # recording 200,000 files sent is not the checks' cost, and the build
    # without the checks has no store.
    make_store_unavailable(base)
    return base


def files_listed(work):
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return f.read().count(b"\r\n") - 1


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    baseline = sys.argv[2] if len(sys.argv) > 2 else BASELINE_REVISION
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        baseline = baseline_bin_dir(baseline, scratch)
        base = write_node(scratch)
        env = dict(os.environ, WQ=base)
        timings = {}
        for label, directory in (("with checks", bin_dir), ("without", baseline)):
            work = os.path.join(scratch, "work-" + label.replace(" ", "-"))
            os.makedirs(work)
            timings[label] = (processor_args(os.path.abspath(os.path.join(directory, "fenwaos2")),
                                             work, ["*.*"]), work, [])
        for _ in range(RUNS):  # side by side, so that both see the same machine
            for args, work, times in timings.values():
                times.append(processor_time(args, env, work))
        for label, (args, work, times) in timings.items():
            listed = files_listed(work)
            if listed != FILES:
                sys.exit("%s listed %d files, not %d" % (label, listed, FILES))
        def median(label, which):
            return statistics.median(t[which] for t in timings[label][2])
        ratio = median("with checks", 0) / median("without", 0)
        wall_ratio = median("with checks", 1) / median("without", 1)
        print("answer: *.* over %d files in %d areas, every file listed" % (FILES, AREAS))
        print("  wall time: with checks %.3f s   without %.3f s   ratio %.2f"
              % (median("with checks", 1), median("without", 1), wall_ratio))
        print("  processor time: with checks %.3f s   without %.3f s   ratio %.2f "
              "(target <= %.1f) %s" % (median("with checks", 0), median("without", 0), ratio,
                                       TARGET, verdict(ratio, TARGET)))
        return 0 if ratio <= TARGET else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
