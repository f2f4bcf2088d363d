#!/usr/bin/env python3
"""Speed of requests answered from the name lookup, and the cost of writing
it, on a 5,000,000-line index built by kltidx2.

Lays out LINES real files (default 5,000,000; hard links to a few files of
different sizes, so that they cost directory entries and no inodes) in
1,000 areas with names shaped like real ones (see real_areas.py), indexes
them with kltidx2 (FileLists no) and prints, the page cache warm:

  build    kltidx2 over all areas against the baseline's kltidx2, which
           writes no lookup (target: at most 1.2 times)
  literal  12 literal names, 8 of them in the index, against `wc -l` of
           NAMES.KLT (target: at most 0.5 times)
  start    12 names with literal starts: narrow wildcards over 51 extra
           files, literal names, names that are not there (target: at most
           1 time `wc -l`)
  other    `*.QQQ`: no literal start, read whole (target: at most 3 times
           `wc -l`)

Every request is also run with the baseline's fenwaos2 on the same base
directory, which reads the name index whole; both must list the same files
in the same order.

Usage: bench/name_lookup_bench.py BIN-DIR BASELINE-BIN-DIR
  AREAS=DIR  keeps the areas in DIR and uses them again on the next run
             (making 5,000,000 links takes minutes)
  LINES, RUNS (default 11) and BUILD_RUNS (default 3) as said.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_util import processor_args, verdict
import real_areas

LINES = int(os.environ.get("LINES", "5000000"))
AREAS = 1000
RUNS = int(os.environ.get("RUNS", "11"))
BUILD_RUNS = int(os.environ.get("BUILD_RUNS", "3"))
SEEDS = 97
EXACT = [123456, 777777, 999999, 3000001, 4999999, 2500002, 1234567, 4321098, 3333333,
         4444444, 1111111, 2222222]


def area_path(root, a):
    return os.path.join(root, "area%05d" % (a + 1))


def extra_files():
    """Files the narrow wildcards select, in the first three areas."""
    files = [(0, "NODELIST.Z%02d" % i) for i in range(1, 41)]
    files += [(1, "NODEDIFF.A4%d" % i) for i in range(10)]
    files += [(2, "README.TXT")]
    return files


def make_areas(root):
    """The areas below |root|, made unless a complete set is there."""
    done = os.path.join(root, "complete-%d" % LINES)
    if os.path.exists(done):
        return
    seeds = os.path.join(root, "seeds")
    os.makedirs(seeds, exist_ok=True)
    seed_paths = []
    for s in range(SEEDS):
        path = os.path.join(seeds, "seed%02d" % s)
        real_areas.make_file(path, 1000 + s * 7919 * 37 % 3000000)
        seed_paths.append(path)
    per = LINES // AREAS
    print("Making %d files in %d areas in %s ..." % (LINES, AREAS, root), flush=True)
    for a in range(AREAS):
        directory = area_path(root, a)
        os.makedirs(directory, exist_ok=True)
        for i in range(a * per, (a + 1) * per):
            target = os.path.join(directory, real_areas.file_name(i))
            if not os.path.exists(target):
                os.link(seed_paths[i % SEEDS], target)
    for a, name in extra_files():
        target = os.path.join(area_path(root, a), name)
        if not os.path.exists(target):
            os.link(seed_paths[len(name) % SEEDS], target)
    open(done, "w").close()


def write_lists(root, work):
    lists = os.path.join(work, "lists")
    os.makedirs(lists, exist_ok=True)
    with open(os.path.join(lists, "dirs.lst"), "w") as f:
        f.write("".join(area_path(root, a) + "\n" for a in range(AREAS)))
    for name in ("alias.lst", "secure.lst"):
        open(os.path.join(lists, name), "w").close()
    return [os.path.join(lists, n) for n in ("dirs.lst", "alias.lst", "secure.lst")]


def build(kltidx2, base, lists):
    os.makedirs(base, exist_ok=True)
    with open(os.path.join(base, "FENWA.SET"), "w") as f:
        f.write("FileLists no\n")
    start = time.perf_counter()
    subprocess.run([kltidx2] + lists, env=dict(os.environ, WQ=base), cwd=base,
                   stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def timed(args, env=None, cwd=None):
    start = time.perf_counter()
    subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                   check=False)
    return time.perf_counter() - start


def median_time(args, env=None, cwd=None):
    timed(args, env, cwd)  # the page cache warm, the program loaded
    return statistics.median(timed(args, env, cwd) for _ in range(RUNS))


def sent_files(work):
    """The response list without the reply packet's line."""
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return [l for l in f.read().split(b"\r\n") if l and not l.startswith(b"-")]


def literal_request():
    return [real_areas.file_name(i) for i in EXACT[:8]] + \
        ["README.TXT", "MISSING.ZIP", "NOPE.ARJ", "DOES.NOT"]


def start_request():
    return [real_areas.file_name(i) for i in EXACT[8:12]] + \
        ["NODELIST.Z??", "NODEDIFF.A4?", "README.TXT", "MISSING.ZIP", "NOPE.ARJ",
         "linux-9.9.9*", "Manual-9.*", "DOES.NOT"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bin_dir, old_dir = (os.path.abspath(d) for d in sys.argv[1:3])
    scratch = tempfile.mkdtemp(prefix="fenwa-lookup-bench-")
    root = os.environ.get("AREAS") or os.path.join(scratch, "areas")
    try:
        make_areas(root)
        lists = write_lists(root, scratch)
        new_base, old_base = os.path.join(scratch, "new"), os.path.join(scratch, "old")
        new_builds, old_builds = [], []
        for _ in range(BUILD_RUNS):
            new_builds.append(build(os.path.join(bin_dir, "kltidx2"), new_base, lists))
            old_builds.append(build(os.path.join(old_dir, "kltidx2"), old_base, lists))
        new_build, old_build = statistics.median(new_builds), statistics.median(old_builds)
        names_klt = os.path.join(new_base, "NAMES.KLT")
        with open(names_klt, "rb") as f:
            lines = sum(1 for _ in f)
        print("name index: %d bytes, %d lines; lookup: %d bytes"
              % (os.path.getsize(names_klt), lines,
                 os.path.getsize(os.path.join(new_base, "LOOKUP.KLT"))))
        build_ratio = new_build / old_build
        print("build: kltidx2 %.2f s   baseline %.2f s   ratio %.2f (target <= 1.2) %s"
              "   (runs: %s / %s)"
              % (new_build, old_build, build_ratio, verdict(build_ratio, 1.2),
                 " ".join("%.2f" % t for t in new_builds),
                 " ".join("%.2f" % t for t in old_builds)))

        wc = median_time(["wc", "-l", names_klt])
        print("wc -l NAMES.KLT: %.4f s" % wc)
        work = os.path.join(scratch, "work")
        os.makedirs(work)
        env = dict(os.environ, WQ=new_base)
        ok = build_ratio <= 1.2
        for label, names, target in (("literal", literal_request(), 0.5),
                                     ("start", start_request(), 1.0),
                                     ("other", ["*.QQQ"], 3.0)):
            new_args = processor_args(os.path.join(bin_dir, "fenwaos2"), work, names)
            seconds = median_time(new_args, env, work)
            sent = sent_files(work)
            old_args = processor_args(os.path.join(old_dir, "fenwaos2"), work, names)
            old = median_time(old_args, env, work)
            if sent_files(work) != sent:
                raise RuntimeError("%s: the baseline lists other files" % label)
            ratio = seconds / wc
            ok = ok and ratio <= target
            print("%s: %s" % (label, " ".join(names)))
            print("  fenwaos2 %.4f s   wc -l %.4f s   ratio %.2f (target <= %.1f) %s   %d files"
                  " listed; baseline %.4f s (%.2f times wc -l)"
                  % (seconds, wc, ratio, target, verdict(ratio, target), len(sent), old,
                     old / wc))
        return 0 if ok else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
