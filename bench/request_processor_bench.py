#!/usr/bin/env python3
"""Speed and memory of the request processor on large file areas.

Lays out real file areas in a scratch directory (names shaped like real
ones, see real_areas.py), runs the real binary and prints ratios measured in
the same run, the page cache warm:

  scan    a request of 12 names with literal starts against a
          5,000,000-line name index over 10,000 real directories, against
          `wc -l` on the same file (target: at most 2 times as long); every
          file it selects exists and is listed
  parse   a request whose only name is `*.QQQ`: no literal start, no hit
          (target: at most 3 times `wc -l`)
  memory  peak resident memory of the 5,000,000-line scan against the same
          request on a 1,000-line index (target: at most 1.5 times)
  answer  `*.*` without limits over 10,000 real files indexed by kltidx2:
          10,000 hits looked at once more and listed; once with the
          request store unavailable (the processor's own work, held to the
          baseline) and once recording every file in it (new work: shown,
          not held to the baseline)
  quota   `*.*` over the same 10,000 files from a caller past its quota,
          the request store recording: every file denied (held to the
          baseline)
  hits    `*.*` without limits over 200,000 real files, the store
          unavailable, spread over 20,000 areas against spread over 20
          (target: at most 1.5 times)

With BASELINE, a bin directory of another build, each time is also taken
with that build's fenwaos2 on the same data, and the ratio new/baseline is
printed (to hold a change to "no slower than before").

Usage: bench/request_processor_bench.py [BIN-DIR [BASELINE]]   (default build/bin)
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_util import make_store_unavailable, processor_args, verdict
import real_areas

RUNS = 11
SCAN_LINES = 5000000
SCAN_DIRS = 10000
# Index numbers of files the scan's request names exactly.
EXACT = [123456, 777777, 999999, 3000001, 4999999, 2500002, 1234567, 4321098, 3333333]


def scan_request():
    """12 names with literal starts: exact names of the index, narrow
    wildcards over the extra lines, and names that are not there."""
    names = [real_areas.file_name(i) for i in EXACT]
    names = [n for n in names if " " not in n][:4]
    names += ["NODELIST.Z??", "NODEDIFF.A4?", "README.TXT", "MISSING.ZIP", "NOPE.ARJ",
              "linux-9.9.9*", "Manual-9.*", "DOES.NOT"]
    return names[:12]


def extra_lines():
    """The files the narrow wildcards select, in the first three areas."""
    lines = ["NODELIST.Z%02d;1;300000 ;\r\n" % i for i in range(1, 41)]
    lines += ["NODEDIFF.A4%d;2;15000 ;\r\n" % i for i in range(10)]
    lines += ["README.TXT;3;2048 ;\r\n"]
    return lines


def make_hit_files(base, areas_root):
    """Every file the scan request selects, as a real file where the index
    says it lies."""
    with open(os.path.join(base, "DIRS.KLT"), "rb") as f:
        dirs = [l.rstrip(b"\r\n").decode() for l in f]
    wanted = set(n.upper() for n in scan_request())
    count = 0
    with open(os.path.join(base, "NAMES.KLT"), "rb") as f:
        for raw in f:
            name, directory, size = raw.decode().split(";")[:3]
            upper = name.upper()
            hit = upper in wanted or upper.startswith("NODELIST.Z") or \
                upper.startswith("NODEDIFF.A4")
            if hit:
                real_areas.make_file(os.path.join(dirs[int(directory) - 1], name),
                                     int(size.strip()))
                count += 1
    return count


def run_processor(binary, base, work, names):
    return processor_args(binary, work, names), dict(os.environ, WQ=base)


def timed(args, env=None, cwd=None):
    # Output goes to a pipe, as a mailer would read it.
    start = time.perf_counter()
    subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                   check=False)
    return time.perf_counter() - start


def median_time(args, env=None, cwd=None, runs=RUNS):
    timed(args, env, cwd)  # the page cache warm, the program loaded
    return statistics.median(timed(args, env, cwd) for _ in range(runs))


def peak_rss_kb(args, env, cwd):
    # GNU time forks a small process of its own, so the figure is the
    # processor's and not that of a Python interpreter forked before exec.
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, env=env, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    return int(out.stderr.strip().splitlines()[-1])


def listed_files(work):
    """Files in the response list, the reply packet not counted."""
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return max(0, f.read().count(b"\n") - 1)


def build_index(bin_dir, base, tree):
    """Indexes |tree|, what make_tree() made, with kltidx2; the number of
    files in it."""
    directories, files = tree
    os.makedirs(base, exist_ok=True)
    lists = os.path.join(base, "lists")
    os.makedirs(lists)
    with open(os.path.join(lists, "dirs.lst"), "w") as f:
        f.write("".join(d + "\n" for d in directories))
    for name in ("alias.lst", "secure.lst"):
        open(os.path.join(lists, name), "w").close()
    with open(os.path.join(base, "FENWA.SET"), "w") as f:
        f.write("FileLists no\n")
    subprocess.run([os.path.join(bin_dir, "kltidx2"), os.path.join(lists, "dirs.lst"),
                    os.path.join(lists, "alias.lst"), os.path.join(lists, "secure.lst")],
                   env=dict(os.environ, WQ=base), cwd=base, stdout=subprocess.DEVNULL, check=True)
    return files


def without_store(base, copy):
    """A copy of the base directory |base| whose request store cannot be
    opened (a directory stands in its place): the processor logs that once
    and answers without recording."""
    os.makedirs(copy)
    for name in ("NAMES.KLT", "DIRS.KLT", "STAMP.KLT", "SOURCES.KLT", "FENWA.SET"):
        if os.path.exists(os.path.join(base, name)):
            shutil.copy(os.path.join(base, name), copy)
    make_store_unavailable(copy)
    return copy


class Measure:
    """Times one request with the build under test and, when given, the
    baseline build, on the same data."""

    def __init__(self, binary, baseline, work):
        self.binary, self.baseline, self.work = binary, baseline, work
        self.slower = []

    def time(self, label, base, names, expect_listed=None, runs=RUNS, held_to_baseline=True):
        args, env = run_processor(self.binary, base, self.work, names)
        seconds = median_time(args, env, self.work, runs)
        listed = listed_files(self.work)
        if expect_listed is not None and listed != expect_listed:
            raise RuntimeError("%s: %d files listed, %d expected" % (label, listed, expect_listed))
        if self.baseline:
            old_args, _ = run_processor(self.baseline, base, self.work, names)
            old = median_time(old_args, env, self.work, runs)
            change = seconds / old
            if held_to_baseline:
                self.slower.append(change > 1.1)
                print("  against the baseline: %.3f s   %.3f s   ratio %.2f (target <= 1.1) %s"
                      % (seconds, old, change, verdict(change, 1.1)))
            else:
                print("  against the baseline: %.3f s   %.3f s   ratio %.2f (work the baseline"
                      " does not do: no target)" % (seconds, old, change))
        return seconds, listed


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    baseline = os.path.abspath(os.path.join(sys.argv[2], "fenwaos2")) if len(sys.argv) > 2 \
        else None
    binary = os.path.join(bin_dir, "fenwaos2")
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        work = os.path.join(scratch, "work")
        os.makedirs(work)
        measure = Measure(binary, baseline, work)

        big = os.path.join(scratch, "big")
        real_areas.write_index(big, os.path.join(scratch, "big-areas"), SCAN_LINES, SCAN_DIRS,
                               extra_lines())
        hits = make_hit_files(big, os.path.join(scratch, "big-areas"))
        small = os.path.join(scratch, "small")
        real_areas.write_index(small, os.path.join(scratch, "small-areas"), 1000, 10,
                               extra_lines())
        names_klt = os.path.join(big, "NAMES.KLT")
        print("name index: %d bytes, %d lines" % (os.path.getsize(names_klt),
                                                 SCAN_LINES + len(extra_lines())))

        wc = median_time(["wc", "-l", names_klt])
        print("scan: 12 names with literal starts (%s)" % " ".join(scan_request()))
        scan, listed = measure.time("scan", big, scan_request(), hits)
        scan_ratio = scan / wc
        print("  fenwaos2 %.3f s   wc -l %.3f s   ratio %.2f (target <= 2.0) %s   %d files listed"
              % (scan, wc, scan_ratio, verdict(scan_ratio, 2.0), listed))

        print("parse: *.QQQ alone")
        parse, _ = measure.time("parse", big, ["*.QQQ"], 0)
        parse_ratio = parse / wc
        print("  fenwaos2 %.3f s   wc -l %.3f s   ratio %.2f (target <= 3.0) %s"
              % (parse, wc, parse_ratio, verdict(parse_ratio, 3.0)))

        args, env = run_processor(binary, big, work, scan_request())
        rss_big = peak_rss_kb(args, env, work)
        small_args, small_env = run_processor(binary, small, work, scan_request())
        rss_small = peak_rss_kb(small_args, small_env, work)
        memory_ratio = rss_big / rss_small
        print("memory: peak RSS %d kB (5,000,000 lines) against %d kB (1,000 lines)"
              % (rss_big, rss_small))
        print("  ratio %.2f (target <= 1.5) %s" % (memory_ratio, verdict(memory_ratio, 1.5)))

        answer = os.path.join(scratch, "answer")
        files = build_index(bin_dir, answer,
                            real_areas.make_tree(os.path.join(scratch, "answer-areas"), 10000, 20))
        # The processor's own work is held to the baseline; recording every
        # file sent in the request store is work the baseline does not do,
        # measured on its own.
        own = without_store(answer, os.path.join(scratch, "answer-without-store"))
        print("answer: *.* over %d real files in 20 areas, the request store unavailable" % files)
        own_time, _ = measure.time("answer", own, ["*.*"], files)
        print("  fenwaos2 %.3f s" % own_time)
        print("answer: the same, every file recorded in the request store")
        recorded_time, _ = measure.time("recorded", answer, ["*.*"], files,
                                        held_to_baseline=False)
        print("  fenwaos2 %.3f s, of which recording %.3f s" % (recorded_time,
                                                                recorded_time - own_time))

        # A caller past its quota: the store holds what the runs above sent.
        over = os.path.join(scratch, "over-quota")
        shutil.copytree(answer, over)
        with open(os.path.join(over, "FENWA.SET"), "a") as f:
            f.write("Quota * Day Files 100\n")
        print("quota: *.* over %d real files from a caller past a quota of 100 files a day"
              % files)
        quota_time, _ = measure.time("quota", over, ["*.*"], 0)
        print("  fenwaos2 %.3f s" % quota_time)

        spread = os.path.join(scratch, "spread")
        spread_files = build_index(
            bin_dir, spread, real_areas.make_tree(os.path.join(scratch, "spread-areas"), 200000, 20000))
        few = os.path.join(scratch, "few")
        few_files = build_index(
            bin_dir, few, real_areas.make_tree(os.path.join(scratch, "few-areas"), 200000, 20))
        print("hits: *.* over 200,000 real files, the request store unavailable")
        spread_time, _ = measure.time(
            "spread", without_store(spread, spread + "-without-store"), ["*.*"], spread_files, 5)
        few_time, _ = measure.time(
            "few", without_store(few, few + "-without-store"), ["*.*"], few_files, 5)
        hits_ratio = spread_time / few_time
        print("  20,000 areas %.3f s   20 areas %.3f s   ratio %.2f (target <= 1.5) %s"
              % (spread_time, few_time, hits_ratio, verdict(hits_ratio, 1.5)))
        ok = scan_ratio <= 2.0 and parse_ratio <= 3.0 and memory_ratio <= 1.5 and \
            hits_ratio <= 1.5 and not any(measure.slower)
        return 0 if ok else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
