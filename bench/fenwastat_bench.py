#!/usr/bin/env python3
"""fenwastat over a store of 1,000,000 recorded requests.

Fills a store with a year of made-up requests of 2,000 callers in one
transaction, then times fenwastat's report on the console, with --days,
with a caller mask, one CSV table and the page.  The goal: the report in a
few seconds (at most 5).  Prints the report itself at the end.

Usage: fenwastat_bench.py BIN-DIR [REQUESTS]
"""

import os
import subprocess
import sys
import tempfile
import time

from bench_util import verdict

GOAL_SECONDS = 5.0


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    with tempfile.TemporaryDirectory() as base:
        store = os.path.join(base, "FENWA.DB")
        start = time.monotonic()
        subprocess.run([os.path.join(bin_dir, "fill_request_store"), store, str(requests),
                        "365", "2000"], check=True)
        print("store of %d requests filled in %.1f s (%d MB)"
              % (requests, time.monotonic() - start, os.path.getsize(store) >> 20))
        env = dict(os.environ, WQ=base)
        runs = [
            ("fenwastat (every day)", []),
            ("fenwastat --days 7", ["--days", "7"]),
            ("fenwastat --caller '2:5001/*'", ["--caller", "2:5001/*"]),
            ("fenwastat --csv callers", ["--csv", "callers"]),
            ("fenwastat --html", ["--html", os.path.join(base, "page.html")]),
        ]
        slowest = 0.0
        for what, args in runs:
            start = time.monotonic()
            subprocess.run([os.path.join(bin_dir, "fenwastat")] + args, env=env, check=True,
                           stdout=subprocess.DEVNULL)
            took = time.monotonic() - start
            slowest = max(slowest, took)
            print("%-36s %6.2f s" % (what, took))
        print("slowest: %.2f s; goal: at most %.0f s: %s"
              % (slowest, GOAL_SECONDS, verdict(slowest, GOAL_SECONDS)))
        print("\nThe report of the last 3 days:\n")
        sys.stdout.flush()
        subprocess.run([os.path.join(bin_dir, "fenwastat"), "--days", "3"], env=env, check=True)


if __name__ == "__main__":
    main()
