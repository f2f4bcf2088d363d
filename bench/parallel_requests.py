#!/usr/bin/env python3
"""Requests of sessions that run side by side, through fenwasrif.

Generates a node with a 1,000,000-line name index in a scratch directory and
answers 32 requests through the real fenwasrif and fenwaos2, first one after
another, then all 32 started at once, and prints the ratio of the two times:

  many cores  32 at once against 32 one after another, on every processor
              of the machine (target: clearly faster, at most 0.6 of the
              time where the machine has 4 or more processors)
  one core    the same, every run held to processor 0 with taskset
              (target: never slower, at most 1.1 of the time)

Usage: bench/parallel_requests.py [BIN-DIR]   (default build/bin)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_util import clear_packets, verdict

REQUESTS = 32
ROUNDS = 3
INDEX_LINES = 1000000
DIRECTORIES = 10000
# Each caller asks for a few names with literal starts and one wildcard
# that every line must be read for.
NAMES = ["NODELIST.Z??", "README.TXT", "FILE%d??.ZIP", "*.QQQ", "NOTHERE.LZH"]


def write_node(base):
    os.makedirs(base)
    with open(os.path.join(base, "NAMES.KLT"), "wb") as names:
        chunk = []
        for i in range(INDEX_LINES):
            chunk.append("FILE%d.ZIP;%d;%d ;\r\n" % (i, i % DIRECTORIES + 1, 1000 + i % 90000))
            if len(chunk) == 10000:
                names.write("".join(chunk).encode())
                chunk = []
        names.write("".join(chunk).encode())
    with open(os.path.join(base, "DIRS.KLT"), "wb") as dirs:
        dirs.write("".join("/srv/files/area%05d/\r\n" % (d + 1)
                           for d in range(DIRECTORIES)).encode())
    # Revision 9: node 2:241/5, sysop, log, no limits.
    config = bytes([9]) + bytes([2, 0, 241, 0, 5, 0, 0, 0]) + b"Bench Sysop\0FENWA.LOG\0" + \
        bytes(14) + b"\0"
    with open(os.path.join(base, "FENWA.CNF"), "wb") as f:
        f.write(config)


def write_sessions(scratch):
    """One SRIF file, request list and response list per caller."""
    sessions = []
    for n in range(REQUESTS):
        names = [name.replace("%d", str(n % 10)) for name in NAMES]
        request = os.path.join(scratch, "in", "%02d.req" % n)
        with open(request, "w") as f:
            f.write("".join(name + "\n" for name in names))
        srif = os.path.join(scratch, "out", "%02d.srf" % n)
        with open(srif, "w") as f:
            f.write("Sysop Caller %d\nAKA 2:240/%d@fidonet\nBaud 115200\nTime -1\n"
                    "RequestList %s\nResponseList %s\nRemoteStatus UNPROTECTED\n"
                    % (n, 100 + n, request, os.path.join(scratch, "out", "%02d.rsp" % n)))
        sessions.append(srif)
    return sessions


def one_after_another(commands, env):
    start = time.perf_counter()
    for command in commands:
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    return time.perf_counter() - start


def all_at_once(commands, env):
    start = time.perf_counter()
    running = [subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL) for command in commands]
    for process in running:
        if process.wait() != 0:
            raise RuntimeError("%s ended with %d" % (process.args, process.returncode))
    return time.perf_counter() - start


def ratio(commands, env, base):
    """Median over ROUNDS of (all at once) / (one after another)."""
    ratios, times = [], []
    for _ in range(ROUNDS):
        clear_packets(base)
        serial = one_after_another(commands, env)
        clear_packets(base)
        parallel = all_at_once(commands, env)
        ratios.append(parallel / serial)
        times.append((serial, parallel))
    serial, parallel = times[ratios.index(statistics.median(ratios))]
    return serial, parallel, statistics.median(ratios)


def check_answers(scratch):
    """Every caller got a response list of its own that names a packet."""
    packets = set()
    for n in range(REQUESTS):
        with open(os.path.join(scratch, "out", "%02d.rsp" % n), "rb") as f:
            first = f.readline()
        if not first.startswith(b"-") or not first.rstrip().endswith(b".PKT"):
            raise RuntimeError("caller %d got no reply packet: %r" % (n, first))
        packets.add(first)
    if len(packets) != REQUESTS:
        raise RuntimeError("%d callers shared %d packets" % (REQUESTS, len(packets)))


def main():
    bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    bridge = os.path.join(bin_dir, "fenwasrif")
    cpus = len(os.sched_getaffinity(0))
    scratch = tempfile.mkdtemp(prefix="fenwa-bench-")
    try:
        base = os.path.join(scratch, "base")
        write_node(base)
        os.makedirs(os.path.join(scratch, "in"))
        os.makedirs(os.path.join(scratch, "out"))
        sessions = write_sessions(scratch)
        env = dict(os.environ, WQ=base, TMPDIR=scratch)
        print("%d requests of %d names through fenwasrif, %d-line index, median of %d rounds"
              % (REQUESTS, len(NAMES), INDEX_LINES, ROUNDS))

        serial, parallel, many = ratio([[bridge, s] for s in sessions], env, base)
        check_answers(scratch)
        many_target = 0.6 if cpus >= 4 else 1.0
        print("many cores (%d): one after another %.2f s   all at once %.2f s   ratio %.2f "
              "(target <= %.1f) %s" % (cpus, serial, parallel, many, many_target,
                                       verdict(many, many_target)))

        pinned = [["taskset", "-c", "0", bridge, s] for s in sessions]
        serial, parallel, one = ratio(pinned, env, base)
        check_answers(scratch)
        print("one core:        one after another %.2f s   all at once %.2f s   ratio %.2f "
              "(target <= 1.1) %s" % (serial, parallel, one, verdict(one, 1.1)))
        return 0 if many <= many_target and one <= 1.1 else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
