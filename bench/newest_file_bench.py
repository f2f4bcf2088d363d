#!/usr/bin/env python3
"""What a newest-file magic costs in a large directory.

A newest-file magic (NODELIST /srv/nodelist/NODELIST.Z??) reads its
directory at every request that asks for it.  This benchmark puts the
magic's pattern in a directory of 200,000 other files beside 20 nodelists
and compares a request for it with a request for a magic with a fixed
target in the same directory: the difference is the cost of choosing the
newest file.  Names the pattern refuses are skipped before any look at
the file, so the choice costs one read of the directory.

Usage: bench/newest_file_bench.py [BIN-DIR [OTHER-BIN-DIR]]
  BIN-DIR        the processor to measure (default build/bin)
  OTHER-BIN-DIR  another build to measure beside it on the same files,
                 such as one made before a change
"""
import os
import shutil
import statistics
import sys
import tempfile

from bench_util import processor_args, processor_time

OTHER_FILES = 200000
NODELISTS = 20
RUNS = 9


def write_node(root):
    """The magic's directory, an empty open area, and the index."""
    base = os.path.join(root, "base")
    nodelist = os.path.join(root, "nodelist") + "/"
    area = os.path.join(root, "area") + "/"
    for d in (base, nodelist, area):
        os.makedirs(d)
    for i in range(OTHER_FILES):
        open(nodelist + "F%06d.DAT" % i, "wb").close()
    for i in range(NODELISTS):
        path = nodelist + "NODELIST.Z%02d" % (10 + i)
        open(path, "wb").close()
        os.utime(path, (1700000000 + i, 1700000000 + i))
    with open(os.path.join(base, "NAMES.KLT"), "wb") as f:
        f.write(("NODELIST;%sNODELIST.Z??;0; \r\nFIXED;%sNODELIST.Z20;0; \r\n"
                 % (nodelist, nodelist)).encode())
    with open(os.path.join(base, "DIRS.KLT"), "wb") as f:
        f.write((area + "\r\n").encode())
    with open(os.path.join(base, "STAMP.KLT"), "wb") as f:
        f.write(b"2 1\r\n")
    return base


def main():
    bin_dirs = sys.argv[1:3] or ["build/bin"]
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        base = write_node(scratch)
        env = dict(os.environ, WQ=base)
        runs = []
        for n, bin_dir in enumerate(bin_dirs):
            binary = os.path.abspath(os.path.join(bin_dir, "fenwaos2"))
            work = os.path.join(scratch, "work%d" % n)
            os.makedirs(work)
            runs.append((bin_dir, work, {name: (processor_args(binary, work, [name], name + ".req"), [])
                                         for name in ("NODELIST", "FIXED")}))
        for _ in range(RUNS):  # side by side, so that all see the same machine
            for _, work, requests in runs:
                for args, times in requests.values():
                    times.append(processor_time(args, env, work)[0])
        print("newest-file magic among %d other files (%d matching), processor time, median of %d"
              % (OTHER_FILES, NODELISTS, RUNS))
        for bin_dir, work, requests in runs:
            newest = statistics.median(requests["NODELIST"][1])
            fixed = statistics.median(requests["FIXED"][1])
            print("  %s: NODELIST %.3f s   FIXED %.3f s   the choice %.3f s   ratio %.1f"
                  % (bin_dir, newest, fixed, newest - fixed, newest / fixed))
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
