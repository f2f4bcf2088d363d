#!/usr/bin/env python3
"""Speed and memory of the request processor on large file areas.

Generates its data in a scratch directory, runs the real binary and prints
ratios measured in the same run, the page cache warm:

  scan    a request of 14 names with literal starts against a
          5,000,000-line name index (about 175 MB) over 10,000 directories,
          against `wc -l` on the same file (target: at most 2 times as long)
  parse   a request whose only name is `*.QQQ`: no literal start, no hit
          (target: at most 3 times `wc -l`)
  memory  peak resident memory of the 5,000,000-line scan against the same
          request on a 1,000-line index (target: at most 1.5 times)
  hits    `*.*` without limits over 200,000 files, spread over 20,000
          directories against spread over 20 (target: at most 1.5 times)

Usage: bench/request_processor_bench.py [BIN-DIR]   (default build/bin)
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_util import session_record, verdict

RUNS = 11
REQUEST = [
    "NODELIST.Z??", "FILE?.*", "<existing 123456>", "<existing 777777>", "MISSING.ZIP",
    "NOPE.ARJ", "README.TXT", "NODEDIFF.A42", "FILE5??.ZIP", "NOTHERE.LZH",
    "ZOXOHA3.TXT", "DOES.NOT", "<existing 999999>", "ALLFILES",
]


def request_names():
    """REQUEST with its placeholders replaced by names the index holds."""
    names = []
    for n in REQUEST:
        if n.startswith("<existing "):
            n = file_name(int(n[10:-1])).lower()
        names.append(n)
    return names


SYLLABLES = ["ba", "ko", "ri", "tu", "me", "sa", "lo", "di", "an", "er", "xo", "pi", "ve", "gu",
             "ha", "ne", "wy", "zo", "cu", "fi", "jo", "qa", "yl", "om"]
EXTENSIONS = ["ZIP", "LZH", "ARJ", "txt", "exe", "RAR", "7z", "gz", "lha", "PDF"]


def file_name(i):
    """A different, plausible long name for every i, in mixed case."""
    a, b, c, d = i % 24, (i // 24) % 24, (i // 576) % 24, (i // 13824) % 24
    name = SYLLABLES[a] + SYLLABLES[b] + SYLLABLES[c] + SYLLABLES[d]
    if i % 3:
        name = name.upper()
    return "%s%02d.%s" % (name, i // 331776, EXTENSIONS[i % len(EXTENSIONS)])


def write_node(base, file_count, dir_count, extra_lines=()):
    os.makedirs(base, exist_ok=True)
    per_dir = max(1, file_count // dir_count)
    with open(os.path.join(base, "NAMES.KLT"), "wb") as names:
        names.write("ALLFILES;/files/allfiles.lst;0; \r\n".encode())
        for line in extra_lines:
            names.write(line.encode())
        chunk = []
        for i in range(file_count):
            directory = i // per_dir + 1
            if directory > dir_count:
                directory = dir_count
            size = 1000 + i * 79193 % 90000000000
            chunk.append("%s;%d;%d ;\r\n" % (file_name(i), directory, size))
            if len(chunk) == 10000:
                names.write("".join(chunk).encode())
                chunk = []
        names.write("".join(chunk).encode())
    with open(os.path.join(base, "DIRS.KLT"), "wb") as dirs:
        dirs.write("".join("/srv/files/area%05d/\r\n" % (d + 1) for d in range(dir_count)).encode())


def nodelist_lines():
    # A few dozen files that the narrow wildcards select.
    lines = ["NODELIST.Z%02d;1;300000 ;\r\n" % i for i in range(1, 41)]
    lines += ["FILE%d.ZIP;2;1000 ;\r\n" % i for i in range(10)]
    lines += ["README.TXT;3;2048 ;\r\n", "NODEDIFF.A42;3;15000 ;\r\n"]
    return lines


def run_processor(binary, base, work, names):
    with open(os.path.join(work, "request.req"), "wb") as f:
        f.write("".join(n + "\r\n" for n in names).encode())
    with open(os.path.join(work, "session.dat"), "wb") as f:
        f.write(session_record())
    env = dict(os.environ, WQ=base)
    args = [binary, "33600", "NORMAL", os.path.join(work, "response.rsp"), "x",
            os.path.join(work, "request.req"), os.path.join(work, "session.dat")]
    return args, env


def timed(args, env=None, cwd=None):
    # Output goes to a pipe, as a mailer would read it.
    start = time.perf_counter()
    subprocess.run(args, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                   check=False)
    return time.perf_counter() - start


def median_time(args, env=None, cwd=None):
    timed(args, env, cwd)  # the page cache warm, the program loaded
    return statistics.median(timed(args, env, cwd) for _ in range(RUNS))


def peak_rss_kb(args, env, cwd):
    # GNU time forks a small process of its own, so the figure is the
    # processor's and not that of a Python interpreter forked before exec.
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, env=env, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)
    return int(out.stderr.strip().splitlines()[-1])


def listed_files(work):
    with open(os.path.join(work, "response.rsp"), "rb") as f:
        return f.read().count(b"\r\n") - 1


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    binary = os.path.abspath(os.path.join(bin_dir, "fenwaos2"))
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        work = os.path.join(scratch, "work")
        os.makedirs(work)

        big = os.path.join(scratch, "big")
        write_node(big, 5000000, 10000, nodelist_lines())
        small = os.path.join(scratch, "small")
        write_node(small, 1000, 10, nodelist_lines())
        names_klt = os.path.join(big, "NAMES.KLT")
        print("name index: %d bytes" % os.path.getsize(names_klt))

        wc = median_time(["wc", "-l", names_klt])
        args, env = run_processor(binary, big, work, request_names())
        processor = median_time(args, env, work)
        listed = listed_files(work)
        scan_ratio = processor / wc
        print("scan: 5,000,000 index lines, 14 names with literal starts (%d files listed)"
              % listed)
        print("  fenwaos2 %.3f s   wc -l %.3f s   ratio %.2f (target <= 2.0) %s"
              % (processor, wc, scan_ratio, verdict(scan_ratio, 2.0)))

        parse_args, parse_env = run_processor(binary, big, work, ["*.QQQ"])
        parse = median_time(parse_args, parse_env, work)
        parse_ratio = parse / wc
        print("parse: 5,000,000 index lines, *.QQQ alone (%d files listed)" % listed_files(work))
        print("  fenwaos2 %.3f s   wc -l %.3f s   ratio %.2f (target <= 3.0) %s"
              % (parse, wc, parse_ratio, verdict(parse_ratio, 3.0)))

        rss_big = peak_rss_kb(args, env, work)
        small_args, small_env = run_processor(binary, small, work, request_names())
        rss_small = peak_rss_kb(small_args, small_env, work)
        memory_ratio = rss_big / rss_small
        print("memory: peak RSS %d kB (5,000,000 lines) against %d kB (1,000 lines)"
              % (rss_big, rss_small))
        print("  ratio %.2f (target <= 1.5) %s" % (memory_ratio, verdict(memory_ratio, 1.5)))

        spread = os.path.join(scratch, "spread")
        write_node(spread, 200000, 20000)
        few = os.path.join(scratch, "few")
        write_node(few, 200000, 20)
        spread_args, spread_env = run_processor(binary, spread, work, ["*.*"])
        spread_time = median_time(spread_args, spread_env, work)
        few_args, few_env = run_processor(binary, few, work, ["*.*"])
        few_time = median_time(few_args, few_env, work)
        hits_ratio = spread_time / few_time
        print("hits: *.* over 200,000 files")
        print("  20,000 directories %.3f s   20 directories %.3f s   ratio %.2f (target <= 1.5) %s"
              % (spread_time, few_time, hits_ratio, verdict(hits_ratio, 1.5)))
        ok = scan_ratio <= 2.0 and parse_ratio <= 3.0 and memory_ratio <= 1.5 and hits_ratio <= 1.5
        return 0 if ok else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
