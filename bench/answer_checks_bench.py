#!/usr/bin/env python3
"""What the checks made when a request is answered cost.

Before a file is listed for sending, the processor looks at it once more
(is it still a regular file, where does a link lead, when was it last
changed).  This benchmark answers `*.*` without limits over 200,000 real
files, spread over 20 open areas beside an empty secured one, with an
index stamp, and compares the processor with a build made before these
checks existed, on the same files in the same run.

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
import subprocess
import sys
import tempfile
import time

from bench_util import session_record

BASELINE_REVISION = "6d341d4"
FILES = 200000
AREAS = 20
RUNS = 9
TARGET = 1.5


def build_baseline(revision, scratch):
    """fenwaos2 built from |revision| of this repository; its bin directory."""
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                         check=True).stdout.strip()
    source = os.path.join(scratch, "baseline-src")
    os.makedirs(source)
    archive = subprocess.Popen(["git", "-C", top, "archive", revision], stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
    if archive.wait() != 0:
        sys.exit("cannot read revision %s" % revision)
    build = os.path.join(scratch, "baseline-build")
    subprocess.run(["cmake", "-S", source, "-B", build],
                   stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", build, "--target", "fenwaos2", "-j4"],
                   stdout=subprocess.DEVNULL, check=True)
    return os.path.join(build, "bin")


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
    return base


def processor_args(binary, work):
    with open(os.path.join(work, "request.req"), "wb") as f:
        f.write(b"*.*\r\n")
    with open(os.path.join(work, "session.dat"), "wb") as f:
        f.write(session_record())
    return [binary, "33600", "NORMAL", os.path.join(work, "response.rsp"), "x",
            os.path.join(work, "request.req"), os.path.join(work, "session.dat")]


def timed(args, env, cwd):
    """Wall time and processor time (user and system) of one run.  On a
    machine that others share the processor time is the steadier figure
    of the two; both are printed, and the target is judged on it."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(args, env=env, cwd=cwd, stdout=null, stderr=null)
        _, _, usage = os.wait4(child.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def files_listed(work):
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return f.read().count(b"\r\n") - 1


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    baseline = sys.argv[2] if len(sys.argv) > 2 else BASELINE_REVISION
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        if not os.path.isdir(baseline):
            print("building fenwaos2 of %s for the comparison ..." % baseline)
            baseline = build_baseline(baseline, scratch)
        base = write_node(scratch)
        env = dict(os.environ, WQ=base)
        timings = {}
        for label, directory in (("with checks", bin_dir), ("without", baseline)):
            work = os.path.join(scratch, "work-" + label.replace(" ", "-"))
            os.makedirs(work)
            timings[label] = (processor_args(os.path.abspath(os.path.join(directory, "fenwaos2")),
                                             work), work, [])
        for _ in range(RUNS):  # side by side, so that both see the same machine
            for args, work, times in timings.values():
                times.append(timed(args, env, work))
        for label, (args, work, times) in timings.items():
            listed = files_listed(work)
            if listed != FILES:
                sys.exit("%s listed %d files, not %d" % (label, listed, FILES))
        def median(label, which):
            return statistics.median(t[which] for t in timings[label][2])
        wall_ratio = median("with checks", 0) / median("without", 0)
        ratio = median("with checks", 1) / median("without", 1)
        print("answer: *.* over %d files in %d areas, every file listed" % (FILES, AREAS))
        print("  wall time: with checks %.3f s   without %.3f s   ratio %.2f"
              % (median("with checks", 0), median("without", 0), wall_ratio))
        print("  processor time: with checks %.3f s   without %.3f s   ratio %.2f "
              "(target <= %.1f) %s" % (median("with checks", 1), median("without", 1), ratio,
                                       TARGET, "ok" if ratio <= TARGET else "MISSED"))
        return 0 if ratio <= TARGET else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
