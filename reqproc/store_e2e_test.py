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
    check("+ F04.TXT found. It should be in %s and is 1kB/0 min. exceeded the Quota of FENWA.SET"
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


def sizes_counted_are_the_sizes_sent(node):
    """The limits, the quotas, the log and the store count every file at
    its size when the request is answered: a newest-file magic like a plain
    one, and a file replaced since the index was built."""
    lists = os.path.join(node.root, "nodelist") + "/"
    os.makedirs(lists)
    for name, size in (("NODELIST.Z41", 100), ("NODELIST.Z42", 290000), ("PLAIN.ZIP", 290000)):
        with open(lists + name, "wb") as f:
            f.write(b"x" * size)
    os.utime(lists + "NODELIST.Z41", (1600000000, 1600000000))
    with open(node.pub + "REPLACED.ZIP", "wb") as f:
        f.write(b"x" * 300000)
    with open(os.path.join(node.base, "NAMES.KLT"), "ab") as f:
        f.write(("NODELIST;%sNODELIST.Z??;0; \r\nPLAIN;%sPLAIN.ZIP;0; \r\n"
                 "REPLACED.ZIP;1;71347 ;\r\n" % (lists, lists)).encode())
    node.settings("Quota * Day Kb 10\n")
    for name in ("NODELIST", "PLAIN"):
        code, listed, log = node.run([name])
        check(code == 0 and listed == [], "%s under a quota of 10 kB: %r" % (name, listed))
        check(". exceeded the Quota of FENWA.SET line 1 for 2:5020/1.0: Quota * Day Kb 10\n"
              in log, log)
    check(node.query("SELECT kind FROM denials") == [("quota kb",), ("quota kb",)], "denials")
    node.settings("Caller * Limit Kb 100\n")
    code, listed, log = node.run(["REPLACED.ZIP"])
    check(listed == [], "a file of 292 kB under a limit of 100 kB: %r" % listed)
    check("+ REPLACED.ZIP found. It should be in %s and is 292kB/1 min.exceeded maximum"
          " Kilobytes.\n" % node.pub in log, log)
    node.settings("")
    code, listed, log = node.run(["NODELIST", "REPLACED.ZIP"])
    check(listed == [lists + "NODELIST.Z42", node.pub + "REPLACED.ZIP"], listed)
    check("is 292kB/1 min.\n" in log, log)
    rows = node.query("SELECT files, kb, bytes FROM requests ORDER BY id DESC LIMIT 1")
    check(rows == [(2, 283 + 292, 590000)], rows)
    rows = node.query("SELECT path, bytes FROM sent_files")
    check(rows == [(lists + "NODELIST.Z42", 290000), (node.pub + "REPLACED.ZIP", 300000)], rows)


def an_over_quota_run_scans_and_looks_once(node):
    """A run whose quota denies a file answers again under the store's
    lock with the fresh counts: from what it selected, without opening the
    index again or looking at any file twice.  Counted with strace."""
    if not shutil.which("strace"):
        print("skip an_over_quota_run_scans_and_looks_once: no strace")
        return
    node.settings("Quota * Day Files 1\n")
    node.run(["SMALL.TXT"])
    trace = os.path.join(node.root, "trace")
    process, work = node.start(["README.TXT", "BIG.ZIP"])
    process.communicate(timeout=120)
    environment = dict(os.environ, WQ=node.base)
    for name in ("FENWA_CALLER_AKAS", "FENWA_CALLER_LISTED", "FENWA_CALLER_PROTECTED",
                 "FENWA_CALLER_ID", "FENWA_TRIAL"):
        environment.pop(name, None)
    # LeakSanitizer cannot work in a process that strace already traces:
    # under the sanitizer build it would end the run with an error.
    environment["ASAN_OPTIONS"] = ":".join(
        filter(None, [environment.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e",
                    "trace=open,openat,stat,lstat,newfstatat,statx",
                    os.path.join(node.bin_dir, "fenwaos2"), "115200", "NORMAL", "rsp", "0",
                    "req", "info"], cwd=work, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=120)
    with open(os.path.join(work, "FENWA.LOG"), "rb") as f:
        log = f.read().decode("latin-1").rsplit("    up.\n", 1)[-1]  # the traced run's
    check(log.count("exceeded the Quota") == 2, log)
    with open(trace) as f:
        calls = f.read()
    for name in ("NAMES.KLT", "DIRS.KLT"):
        opens = sum(1 for line in calls.splitlines()
                    if "open" in line and "/" + name + '"' in line)
        check(opens == 1, "%s opened %d times:\n%s" % (name, opens, calls[-3000:]))
    for name in ("README.TXT", "BIG.ZIP"):
        looks = sum(1 for line in calls.splitlines()
                    if "stat" in line and node.pub + name + '"' in line)
        check(looks == 1, "%s looked at %d times:\n%s" % (name, looks, calls[-3000:]))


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
    denied = ("+ F04.TXT found. It should be in %s and is 1kB/0 min. exceeded the Quota of"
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

    def elsewhere(node):
        return os.path.join(node.root, "elsewhere.db")

    def link_to_a_store(node):
        node.run(["SMALL.TXT"])
        os.rename(node.db(), elsewhere(node))
        for suffix in ("-wal", "-shm"):
            os.remove(node.db() + suffix)
        os.symlink(elsewhere(node), node.db())

    def dangling_link(node):
        os.symlink(elsewhere(node), node.db())

    def linked(suffix):
        def spoil(node):
            node.run(["SMALL.TXT"])
            os.remove(node.db() + suffix)
            with open(elsewhere(node), "wb"):
                pass
            os.symlink(elsewhere(node), node.db() + suffix)
        return spoil

    def fifo(node):
        os.mkfifo(node.db())

    cases = [("corrupt", garbage, "file is not a database"),
             ("a directory", directory, "cannot open: it is no regular file"),
             ("locked", locked, "database is locked"),
             ("a link to a store", link_to_a_store, "cannot open: it is a symbolic link"),
             ("a dangling link", dangling_link, "cannot open: it is a symbolic link"),
             ("a linked log", linked("-wal"), "cannot open its -wal file: it is a symbolic link"),
             ("a linked index", linked("-shm"), "cannot open its -shm file: it is a symbolic link"),
             ("a FIFO", fifo, "cannot open: it is no regular file")]
    for what, spoil, error in cases:
        node = Node(bin_dir, os.path.join(scratch, what.replace(" ", "-")))
        node.settings("Quota 2:5020/1 Day Files 100\n")
        holder = spoil(node)
        target = elsewhere(node)
        before = open(target, "rb").read() if os.path.exists(target) else None
        _, listed, _ = node.run(["README.TXT"], node=2)  # no quota takes 2:5020/2
        check(len(listed) == 1, "%s: an ungoverned file: %r" % (what, listed))
        code, listed, log = node.run(["README.TXT", "BIG.ZIP"])
        check(code == 0, "%s: exit code %d" % (what, code))
        check(listed == [], "%s: listed %r" % (what, listed))
        check("? Request store %s: " % node.db() in log and error in log, "%s:\n%s" % (what, log))
        check("exceeded" not in log and "+ README.TXT found. It should be in %s and is 2kB/0 min."
              " not counted: the request store failed.\n" % node.pub in log, "%s:\n%s" % (what, log))
        # A trial refuses the same, and neither follows nor makes anything;
        # it only reads, which a writer's lock does not hold up.
        if what != "locked":
            _, listed, log = node.run(["README.TXT", "BIG.ZIP"], env={"FENWA_TRIAL": "1"})
            check(listed == [] and error in log, "%s, a trial:\n%s" % (what, log))
        after = open(target, "rb").read() if os.path.exists(target) else None
        check(after == before, "%s: what the link leads to was changed" % what)
        if holder:
            holder.rollback()
            holder.close()


def a_missing_store_is_created(node):
    check(not os.path.exists(node.db()), "a store before the first run")
    code, listed, log = node.run(["README.TXT"])
    check(code == 0 and len(listed) == 1, log)
    check(node.query("PRAGMA journal_mode") == [("wal",)], "journal mode")
    check(node.query("PRAGMA user_version") == [(1,)], "version")


def a_failed_cleanup_changes_no_answer(node):
    """Old requests are removed after the reply is in place: when that
    fails, the answer stands, the request stays recorded and counted, and
    the log says why."""
    node.settings("Quota 2:5020/1 Day Files 100\nKeepDays 1\n")
    node.run(["SMALL.TXT"])
    with sqlite3.connect(node.db()) as db:
        db.execute("UPDATE requests SET time = time - 3 * 86400")
        db.execute("CREATE TRIGGER stay BEFORE DELETE ON requests"
                   " BEGIN SELECT RAISE(FAIL, 'kept by the sysop'); END")
    code, listed, log = node.run(["README.TXT", "BIG.ZIP"])
    check(code == 0, "exit code %d" % code)
    check([os.path.basename(p) for p in listed] == ["README.TXT", "BIG.ZIP"], listed)
    check("not counted" not in log, log)
    check(log.endswith("FENWA down.\n? Request store %s: old requests stay: cannot remove old"
                       " requests: kept by the sysop\n" % node.db()), log)
    rows = node.query("SELECT files FROM requests ORDER BY id")
    check(rows == [(1,), (2,)], rows)


def a_short_keep_days_never_shortens_a_quota(node):
    """KeepDays 1 beside a monthly quota: the store keeps what the quota
    still counts, so the quota stays monthly."""
    node.settings("Quota * Month Files 2\nKeepDays 1\n")
    check(len(node.run(["F01.TXT", "F02.TXT"])[1]) == 2, "the first run")
    with sqlite3.connect(node.db()) as db:
        db.execute("UPDATE requests SET time = time - 3 * 86400")
    for run in range(2):
        code, listed, log = node.run(["F03.TXT"])
        check(code == 0 and listed == [], "run %d after three days:\n%s" % (run, log))
        check("exceeded the Quota" in log, log)
    rows = node.query("SELECT files FROM requests ORDER BY id")
    check(rows == [(2,), (0,), (0,)], rows)
    # Past the month it goes, as KeepDays would have it.
    with sqlite3.connect(node.db()) as db:
        db.execute("UPDATE requests SET time = time - 31 * 86400 WHERE files = 2")
    code, listed, log = node.run(["F03.TXT"])
    check(len(listed) == 1, log)
    rows = node.query("SELECT files FROM requests ORDER BY id")
    check(rows == [(0,), (0,), (1,)], rows)


def modes(path):
    return {suffix: oct(os.lstat(path + suffix).st_mode & 0o777)
            for suffix in ("", "-wal", "-shm") if os.path.lexists(path + suffix)}


def the_store_is_the_mailers_alone(node):
    """Whatever the umask, the store and its two files are made for the
    running user only: they hold every caller's address and requests, and
    whoever may open them may also lock every run out.  A store an older
    version made readable by all is closed to others on its next run, and
    its group keeps what the sysop gave it."""
    old_umask = os.umask(0o002)
    try:
        node.run(["SMALL.TXT"])
        found = modes(node.db())
        check(found == {"": "0o600", "-wal": "0o600", "-shm": "0o600"}, found)
        for suffix in ("", "-wal", "-shm"):
            os.chmod(node.db() + suffix, 0o644)
        node.run(["SMALL.TXT"])
        found = modes(node.db())
        check(found == {"": "0o640", "-wal": "0o640", "-shm": "0o640"}, found)
    finally:
        os.umask(old_umask)


def main():
    bin_dir = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="fenwa-store-")
    failed = 0
    try:
        tests = [records_every_part_of_a_request, a_deny_rule_refuses_and_is_recorded,
                 quotas_count_over_runs_and_old_rows_go, sizes_counted_are_the_sizes_sent,
                 an_over_quota_run_scans_and_looks_once,
                 a_trial_counts_the_quotas_and_records_nothing,
                 parallel_runs_of_one_caller_never_pass_a_quota,
                 runs_killed_at_any_moment_leave_the_store_whole, a_missing_store_is_created,
                 the_store_is_the_mailers_alone, a_failed_cleanup_changes_no_answer,
                 a_short_keep_days_never_shortens_a_quota]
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
