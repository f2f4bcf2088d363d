#!/usr/bin/env python3
"""The request store through the real request processor: what a run
records, quotas over runs and over runs side by side, runs killed at any
moment, and a store that cannot be used.

Usage: store_e2e_test.py BIN-DIR
"""
import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

FILES = {"README.TXT": 3000, "BIG.ZIP": 5000, "SMALL.TXT": 100}
for i in range(1, 41):
    FILES["F%02d.TXT" % i] = 1024


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def fenwa_cnf():
    """Revision 9: node 2:241/5, the log FENWA.LOG, no limits."""
    return (b"\x09" + struct.pack("<4H", 2, 241, 5, 0) + b"Ann Swer\0FENWA.LOG\0" +
            struct.pack("<7H", 0, 0, 0, 0, 0, 0, 0) + b"\0")


def session_record(name, zone, net, node, point=0):
    record = bytearray(324)
    record[81] = len(name)
    record[82:82 + len(name)] = name
    record[316:324] = struct.pack("<4H", zone, net, node, point)
    return bytes(record)


class Node:
    def __init__(self, bin_dir, scratch):
        self.bin_dir = bin_dir
        self.root = scratch
        self.base = os.path.join(scratch, "base")
        self.pub = os.path.join(scratch, "pub") + "/"
        os.makedirs(self.base)
        os.makedirs(self.pub)
        names = ""
        for name, size in FILES.items():
            with open(self.pub + name, "wb") as f:
                f.write(b"x" * size)
            names += "%s;1;%d ;\r\n" % (name, size)
        self.write("NAMES.KLT", names.encode())
        self.write("DIRS.KLT", (self.pub + "\r\n").encode())
        self.write("FENWA.CNF", fenwa_cnf())
        self.runs = 0

    def write(self, name, data):
        with open(os.path.join(self.base, name), "wb") as f:
            f.write(data)

    def settings(self, text):
        self.write("FENWA.SET", text.encode())

    def db(self):
        return os.path.join(self.base, "FENWA.DB")

    def start(self, names, node=1, env=None, kind="NORMAL", sysop=b"Joe_Sample"):
        """Starts one run in a work directory of its own."""
        self.runs += 1
        work = os.path.join(self.root, "work%d" % self.runs)
        os.makedirs(work)
        with open(os.path.join(work, "req"), "wb") as f:
            f.write("".join(n + "\r\n" for n in names).encode())
        with open(os.path.join(work, "info"), "wb") as f:
            f.write(session_record(sysop, 2, 5020, node))
        environment = dict(os.environ, WQ=self.base)
        for name in ("FENWA_CALLER_AKAS", "FENWA_CALLER_LISTED", "FENWA_CALLER_PROTECTED",
                     "FENWA_CALLER_ID", "FENWA_TRIAL"):
            environment.pop(name, None)
        environment.update(env or {})
        process = subprocess.Popen(
            [os.path.join(self.bin_dir, "fenwaos2"), "115200", kind, "rsp", "0", "req", "info"],
            cwd=work, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return process, work

    def finish(self, started):
        process, work = started
        out, err = process.communicate(timeout=120)
        with open(os.path.join(work, "rsp"), "rb") as f:
            listed = [l[1:].decode() for l in f.read().split(b"\r\n") if l.startswith(b"+")]
        log = ""
        if os.path.exists(os.path.join(work, "FENWA.LOG")):
            with open(os.path.join(work, "FENWA.LOG"), "rb") as f:
                log = f.read().decode("latin-1")
        return process.returncode, listed, log

    def run(self, names, **options):
        return self.finish(self.start(names, **options))

    def query(self, sql):
        with sqlite3.connect(self.db()) as db:
            return db.execute(sql).fetchall()


def records_every_part_of_a_request(node):
    node.settings("Caller 2:5020/* Limit Files 2\n")
    code, listed, log = node.run(
        ["README.TXT", "BIG.ZIP", "SMALL.TXT", "NOTHERE.ZIP", "%QUERY"],
        env={"FENWA_CALLER_AKAS": "2:5020/1@fidonet 1:2/3.4 bogus",
             "FENWA_CALLER_LISTED": "1:2/3.4", "FENWA_CALLER_ID": "192.0.2.7"},
        sysop=b"O'Brien\"; DROP TABLE requests; --")
    check(code == 0, "exit code %d" % code)
    check([os.path.basename(p) for p in listed] == ["README.TXT", "BIG.ZIP"], listed)
    check(": Caller rule of FENWA.SET line 1: Caller 2:5020/* Limit Files 2\n" in log, log)
    check("? Not addresses of the caller, ignored: bogus\n" in log, log)
    rows = node.query("SELECT sysop, address, secured, listed, caller_ip, rule, files, kb, bytes"
                      " FROM requests")
    check(rows == [("O'Brien\"; DROP TABLE requests; --", "2:5020/1.0", 0, 1, "192.0.2.7",
                    "Caller 2:5020/* Limit Files 2", 2, 6, 8000)], rows)
    rows = node.query("SELECT address FROM caller_addresses ORDER BY address")
    check(rows == [("1:2/3.4",), ("2:5020/1.0",)], rows)
    rows = node.query("SELECT line, name, result, files FROM requested_names ORDER BY line")
    check(rows == [(1, "README.TXT", "found", 1), (2, "BIG.ZIP", "found", 1),
                   (3, "SMALL.TXT", "denied", 0), (4, "NOTHERE.ZIP", "not found", 0),
                   (5, "%QUERY", "metacommand", 0)], rows)
    rows = node.query("SELECT line, path, bytes FROM sent_files ORDER BY line")
    check(rows == [(1, node.pub + "README.TXT", 3000), (2, node.pub + "BIG.ZIP", 5000)], rows)
    rows = node.query("SELECT line, file, count, kind, detail FROM denials")
    check(rows == [(3, "SMALL.TXT", 1, "files", "Caller 2:5020/* Limit Files 2")], rows)


def a_deny_rule_refuses_and_is_recorded(node):
    node.settings("Caller 2:5020/666 Deny\n")
    code, listed, log = node.run(["README.TXT"], node=666)
    check(code == 0 and listed == [], (code, listed))
    check("+ README.TXT Denied to your system.\n" in log, log)
    rows = node.query("SELECT result FROM requested_names")
    check(rows == [("refused",)], rows)
    check(node.query("SELECT kind FROM denials") == [("deny",)], "denials")


def quotas_count_over_runs_and_old_rows_go(node):
    node.settings("Quota * Unprotected Day Files 3\nKeepDays 1\n")
    code, listed, _ = node.run(["F01.TXT", "F02.TXT"])
    check(len(listed) == 2, listed)
    code, listed, log = node.run(["F03.TXT", "F04.TXT"])
    check(len(listed) == 1, listed)
    check("+ F04.TXT found. It should be in %s and is 1kB/0 min.exceeded the Quota of FENWA.SET"
          " line 1 for 2:5020/1.0: Quota * Unprotected Day Files 3\n" % node.pub in log, log)
    # Another address, and a protected session of the same one, have room.
    check(len(node.run(["F05.TXT"], node=2)[1]) == 1, "another address")
    check(len(node.run(["F05.TXT"], kind="SECURE")[1]) == 1, "a protected session")
    # Requests older than KeepDays are removed by the next run.
    with sqlite3.connect(node.db()) as db:
        db.execute("UPDATE requests SET time = time - 2 * 86400")
    node.run(["F06.TXT"])
    rows = node.query("SELECT COUNT(*) FROM requests")
    check(rows == [(1,)], rows)
    check(node.query("SELECT COUNT(*) FROM sent_files") == [(1,)], "sent_files")


def whole_store(node):
    """Every row of every table."""
    return [node.query("SELECT * FROM %s ORDER BY 1, 2" % table)
            for table in ("requests", "caller_addresses", "requested_names", "sent_files",
                          "denials")]


def a_trial_counts_the_quotas_and_records_nothing(node):
    """A run tried by hand answers as the caller's run would, quota denials
    included, and leaves the store as it found it: the caller's next run
    is not charged for it, and old requests wait for a caller's run."""
    node.settings("Quota * Unprotected Day Files 3\nKeepDays 1\n")
    # Before the first caller there is no store, and a trial makes none.
    code, listed, log = node.run(["F01.TXT"], env={"FENWA_TRIAL": "1"})
    check(len(listed) == 1 and "Request store" not in log, log)
    check(not os.path.exists(node.db()), "a trial made the store")
    check(len(node.run(["F01.TXT", "F02.TXT"])[1]) == 2, "the caller's first run")
    node.run(["SMALL.TXT"], node=3)
    with sqlite3.connect(node.db()) as db:
        db.execute("UPDATE requests SET time = time - 2 * 86400 WHERE address = '2:5020/3.0'")
    before = whole_store(node)
    denied = ("+ F04.TXT found. It should be in %s and is 1kB/0 min.exceeded the Quota of"
              " FENWA.SET line 1 for 2:5020/1.0: Quota * Unprotected Day Files 3\n" % node.pub)
    for trial in range(2):
        code, listed, log = node.run(["F03.TXT", "F04.TXT"], env={"FENWA_TRIAL": "1"})
        check(code == 0, "exit code %d" % code)
        check([os.path.basename(p) for p in listed] == ["F03.TXT"], listed)
        check(denied in log, log)
        check(": Request by: Joe_Sample @ 2:5020/1.0\n   Trial: nothing is recorded in"
              " FENWA.DB.\n- Requested: F03.TXT\n" in log, log)
        check(whole_store(node) == before, "trial %d changed the store" % trial)
    # The caller's own run is answered as before the trials, is recorded and
    # removes the old request.
    code, listed, log = node.run(["F03.TXT", "F04.TXT"])
    check([os.path.basename(p) for p in listed] == ["F03.TXT"], listed)
    check(denied in log and "Trial" not in log, log)
    rows = node.query("SELECT address, files FROM requests ORDER BY id")
    check(rows == [("2:5020/1.0", 2), ("2:5020/1.0", 1)], rows)
    # Only "1" makes a trial.
    for value in ("0", "yes", "", "1 "):
        node.run(["SMALL.TXT"], node=4, env={"FENWA_TRIAL": value})
    rows = node.query("SELECT COUNT(*) FROM requests WHERE address = '2:5020/4.0'")
    check(rows == [(4,)], rows)


def parallel_runs_of_one_caller_never_pass_a_quota(node):
    node.settings("Quota 2:5020/1 Day Files 10\n")
    started = [node.start(["F%02d.TXT" % (2 * i + 1), "F%02d.TXT" % (2 * i + 2)])
               for i in range(16)] + \
              [node.start(["F%02d.TXT" % (i + 1)]) for i in range(16)]
    listed = []
    for run in started:
        code, files, log = node.finish(run)
        check(code == 0, "exit code %d:\n%s" % (code, log))
        check("Request store" not in log, log)
        listed += files
    check(len(listed) == 10, "%d files listed in all" % len(listed))
    rows = node.query("SELECT COUNT(*), SUM(files) FROM requests")
    check(rows == [(32, 10)], rows)


def runs_killed_at_any_moment_leave_the_store_whole(node):
    node.settings("Quota * Day Files 100000\n")
    rng = random.Random(1)
    for round in range(60):
        process, _ = node.start(["F%02d.TXT" % rng.randint(1, 40), "*.ZIP"])
        time.sleep(rng.uniform(0, 0.03))
        process.send_signal(signal.SIGKILL)
        process.communicate()
    check(node.query("PRAGMA integrity_check") == [("ok",)], "integrity")
    # A run killed while it made the store may leave it without tables.
    made = node.query("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'requests'")[0][0]
    before = node.query("SELECT COUNT(*) FROM requests")[0][0] if made else 0
    code, listed, log = node.run(["README.TXT"])
    check(code == 0 and len(listed) == 1 and "Request store" not in log, log)
    check(node.query("SELECT COUNT(*) FROM requests")[0][0] == before + 1, "no record")
    rows = node.query("SELECT COUNT(*) FROM requests r WHERE files !="
                      " (SELECT COUNT(*) FROM sent_files s WHERE s.request_id = r.id)")
    check(rows == [(0,)], "half-recorded requests: %r" % rows)


def store_failures(bin_dir, scratch):
    """Each kind of failure: the run answers, files under a quota are denied,
    the rest is answered, the log names the store and the error."""
    def garbage(node):
        node.write("FENWA.DB", b"garbage " * 1000)

    def directory(node):
        os.makedirs(node.db())

    def locked(node):
        node.run(["SMALL.TXT"])  # makes the store
        holder = sqlite3.connect(node.db(), isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")
        return holder

    cases = [("corrupt", garbage, "file is not a database"),
             ("a directory", directory, "unable to open database file"),
             ("locked", locked, "database is locked")]
    for what, spoil, error in cases:
        node = Node(bin_dir, os.path.join(scratch, what.replace(" ", "-")))
        node.settings("Quota 2:5020/1 Day Files 100\n")
        holder = spoil(node)
        _, listed, _ = node.run(["README.TXT"], node=2)  # no quota takes 2:5020/2
        check(len(listed) == 1, "%s: an ungoverned file: %r" % (what, listed))
        code, listed, log = node.run(["README.TXT", "BIG.ZIP"])
        check(code == 0, "%s: exit code %d" % (what, code))
        check(listed == [], "%s: listed %r" % (what, listed))
        check("? Request store %s: " % node.db() in log and error in log, "%s:\n%s" % (what, log))
        check("exceeded" not in log and "+ README.TXT found. It should be in %s and is 2kB/0 min."
              "not counted: the request store failed.\n" % node.pub in log, "%s:\n%s" % (what, log))
        if holder:
            holder.rollback()
            holder.close()


def a_missing_store_is_created(node):
    check(not os.path.exists(node.db()), "a store before the first run")
    code, listed, log = node.run(["README.TXT"])
    check(code == 0 and len(listed) == 1, log)
    check(node.query("PRAGMA journal_mode") == [("wal",)], "journal mode")
    check(node.query("PRAGMA user_version") == [(1,)], "version")


def main():
    bin_dir = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="fenwa-store-")
    failed = 0
    try:
        tests = [records_every_part_of_a_request, a_deny_rule_refuses_and_is_recorded,
                 quotas_count_over_runs_and_old_rows_go,
                 a_trial_counts_the_quotas_and_records_nothing,
                 parallel_runs_of_one_caller_never_pass_a_quota,
                 runs_killed_at_any_moment_leave_the_store_whole, a_missing_store_is_created]
        for test in tests:
            try:
                test(Node(bin_dir, os.path.join(scratch, test.__name__)))
                print("ok   " + test.__name__)
            except AssertionError as e:
                failed += 1
                print("FAIL %s: %s" % (test.__name__, e))
        try:
            store_failures(bin_dir, os.path.join(scratch, "failures"))
            print("ok   store_failures")
        except AssertionError as e:
            failed += 1
            print("FAIL store_failures: %s" % e)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (len(tests) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
