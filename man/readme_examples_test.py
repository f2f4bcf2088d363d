#!/usr/bin/env python3
"""Every example of README.md that shows a command or a file, run here.

Each indented code block of the README is in one of three tables: RUN (run
by this test, in order, against one scratch node), ELSEWHERE (run by another
test, which reads it from the README) or NOT_HERE (what cannot run on a
test machine, and why).  A block in none of them fails the test, so a new
example is never left untried by accident.

A block is run as written, but for the places: each case lists the texts it
replaces (a placeholder, /home/mailer, a path outside the scratch
directory), and each of them must still stand in the block, so that an
example that changes is looked at again.  The programs are the ones just
built, found by name through PATH.

Usage: readme_examples_test.py README BIN-DIR BUILD-DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def code_blocks(readme):
    """(line number, dedented text) of every indented code block: runs of
    lines indented by four columns or more; a blank line ends a block."""
    blocks, current, start = [], [], 0
    lines = readme.split("\n")
    for number, line in enumerate(lines + ["<end>"], 1):
        if line.startswith("    ") and line.strip():
            if not current:
                start = number
            current.append(line)
            continue
        if current:
            indent = min(len(l) - len(l.lstrip(" ")) for l in current if l)
            blocks.append((start, "\n".join(l[indent:] for l in current) + "\n"))
            current = []
    return blocks


# Blocks run by other tests, by their first line.
ELSEWHERE = {
    "/srv/fido/files<TAB>depth=2 exclude=*.tmp,incoming":
        "kltidx2_test (ListLinesReachSubdirectoriesAndLeaveOutMasks, with a real TAB)",
    'sysname "Ann\'s Node"': "binkd_readme_examples (srif/binkd_readme_test.py)",
    'sysname "Test Caller"': "binkd_readme_examples",
    "address 2:240/1@fidonet": "binkd_readme_examples",
    "printf 'README.TXT\\r\\n*.ZIP\\r\\n' >/tmp/caller/outb/00f10005.req": "binkd_readme_examples",
    'SYSOP "Cal Ler"': "binkd_readme_examples",
    "mkdir -p /tmp/caller/netmail /tmp/caller/bad": "binkd_readme_examples",
    'exec "C:\\\\FIDO\\\\FENWA\\\\fenwasrif.exe *S" *.req': "binkd_readme_examples",
    "Caller 2:5020/666 Deny                          # a deny list: one line a caller":
        "settings_examples_test (parsed)",
    "scripts/package-deb           # build-deb/fenwa_<version>_<arch>.deb":
        "scripts/test-package-deb (.ci/run)",
    "sudo runuser -u ftn -- env WQ=/var/spool/ftn/fenwa kltset2":
        "scripts/test-package-deb (the sysop's steps, as ftn)",
    'exec "/usr/bin/fenwasrif --base /var/spool/ftn/fenwa --binkd-config /etc/binkd/binkd.cfg '
    '*S" *.req':
        "scripts/test-package-deb (the packaged binkd example)",
    "kltidx2 --base /var/spool/ftn/fenwa --check /etc/fenwa/areas.lst /etc/fenwa/magic.lst "
    "/etc/fenwa/secure.lst":
        "scripts/test-package-deb (the index unit's own commands)",
    "scripts/package-windows       # build-win/fenwa-<version>-win64.zip":
        "scripts/test-package-windows (.ci/run)",
}

# Blocks that cannot run on a test machine, by their first line.
NOT_HERE = {
    "scripts/demo": "installs packages and builds the tree itself",
    "scripts/run-tests": "is the command that runs this test",
    "python3 bench/request_processor_bench.py build/bin [BASELINE-BIN]  "
    "# scan and answer on real trees": "benchmarks measure, they are not tests",
    "install -d -o ftn -g ftn /var/spool/ftn/fenwa": "needs root and the user ftn",
    "[Service]": "a systemd drop-in of binkd's unit",
    "FENWA_FUZZ_WORK=$HOME/fenwa-fuzz scripts/fuzz 3600": "an hour-long fuzz campaign",
    "scripts/build-windows    # build-win/bin/fenwaos2.exe, fenwa.exe, kltidx2.exe,":
        "the Windows build, tested by scripts/test-windows",
    "C:\\FIDO\\FENWA\\fenwaos2.exe SPEED KIND RESPONSE-LIST UNUSED REQUEST-LIST SESSION-INFO":
        "a Windows path",
    'schtasks /Create /TN "FENWA index" /SC MINUTE /MO 10 /TR "C:\\FIDO\\FENWA\\kltidx2.exe '
    '--if-changed --quiet C:\\FIDO\\FENWA\\areas.lst C:\\FIDO\\FENWA\\magic.lst '
    'C:\\FIDO\\FENWA\\secure.lst"': "Windows' Task Scheduler",
}


def session_record(name, zone, net, node, point):
    record = bytearray(324)
    record[81] = len(name)
    record[82:82 + len(name)] = name.encode()
    record[316:324] = struct.pack("<4H", zone, net, node, point)
    return bytes(record)


class Node:
    """One scratch node that the examples build up, in README order."""

    def __init__(self, bin_dir, build_dir, scratch):
        self.bin_dir, self.build_dir, self.scratch = bin_dir, build_dir, scratch
        self.base = os.path.join(scratch, "home", "mailer")
        self.srv = os.path.join(scratch, "srv")
        os.makedirs(self.base)
        for area, files in (("pub", {"README.TXT": b"Read me first.\n", "A.ZIP": b"PK\n" * 40}),
                            ("inner", {"INNER.TXT": b"inner\n"}),
                            ("nodelist", {"NODELIST.Z41": b"old\n", "NODELIST.Z42": b"new\n"})):
            for name, data in files.items():
                write(os.path.join(self.srv, "fido", area, name), data)
        os.utime(os.path.join(self.srv, "fido", "nodelist", "NODELIST.Z41"), (1e9, 1e9))
        self.lists = os.path.join(scratch, "lists")
        write(os.path.join(self.lists, "areas.lst"),
              "%s/fido/pub\n%s/fido/inner\n%s/fido/nodelist\n" % (self.srv, self.srv, self.srv))
        write(os.path.join(self.lists, "magic.lst"),
              "NODELIST %s/fido/nodelist/NODELIST.Z??\n" % self.srv)
        write(os.path.join(self.lists, "secure.lst"), "")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        self.env.pop("WQ", None)

    def sh(self, script, stdin=b""):
        return subprocess.run(["sh", "-ec", script], cwd=self.scratch, env=self.env,
                              input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)


def ran(result, what):
    check(result.returncode == 0, "%s ended with %d:\n%s%s" % (
        what, result.returncode, result.stdout.decode(errors="replace"),
        result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


# What each run example must have done.
def configured(node, result):
    ran(result, "the kltset2 examples")
    shown = ran(node.sh("WQ=%s kltset2 --show" % node.base), "kltset2 --show")
    for line in ("OwnAddress = 2:240/1.0", "SysopName = Ada Lovelace", "Maxfiles = 10"):
        check(line in shown, "after the README's --set, --show prints no %r:\n%s" % (line, shown))


def settings_written(node, result):
    check(os.path.exists(os.path.join(node.base, "FENWA.SET")), "FENWA.SET was not written")


def indexed(node, result):
    ran(result, "the kltidx2 example")
    names = read(os.path.join(node.base, "NAMES.KLT")).decode(errors="replace")
    for name in ("README.TXT", "INNER.TXT", "NODELIST;", "FILES;", "NEWFILES;"):
        check(name in names, "NAMES.KLT holds no %s:\n%s" % (name, names))


def checked(node, result):
    out = ran(result, "the kltidx2 --check example")
    check(out.strip() == "No problems found.", "kltidx2 --check found problems:\n" + out)


def kept_current(node, result):
    out = ran(result, "the cron line")
    check(out == "" and result.stderr == b"",
          "--if-changed --quiet with nothing changed printed:\n%s%s" % (out, result.stderr))


def answered(node, result):
    ran(result, "the fenwaos2 example")
    response = read(os.path.join(node.scratch, "RESPONSE-LIST")).decode(errors="replace")
    lines = response.split("\r\n")
    check(lines[0].startswith("-" + node.base + os.sep + "FE"), "no reply packet first:\n" + response)
    want = ["+%s/fido/pub/README.TXT" % node.srv, "+%s/fido/nodelist/NODELIST.Z42" % node.srv]
    check(sorted(lines[1:-1]) == sorted(want), "the response list is\n%s\nnot\n%s" % (response, "\n".join(want)))
    # The FENWA.SET example protects NODELIST (asked with its password, in
    # other letters) and INNER.TXT's area (asked without).
    log = read(os.path.join(node.scratch, "FENWA.LOG")).decode(errors="replace")
    check("INNER.TXT" in log, "the log names no INNER.TXT:\n" + log)


def tried(node, result):
    out = ran(result, "the fenwatry example")
    check("+%s/fido/pub/README.TXT" % node.srv in out and "+%s/fido/pub/A.ZIP" % node.srv in out,
          "fenwatry listed not both files:\n" + out)


def reported(node, result):
    out = ran(result, "the fenwastat examples")
    check("README.TXT" in out, "fenwastat --days 30 names no README.TXT:\n" + out)
    csv = read(os.path.join(node.scratch, "callers.csv")).decode(errors="replace")
    check("2:5020/7" in csv and "2:240/1" not in csv, "callers.csv is not 2:5020/* alone:\n" + csv)
    page = read(os.path.join(node.scratch, "var/www/fenwa/requests.html")).decode(errors="replace")
    check("<html" in page.lower(), "no page written")


def binkd_node_made(node, result):
    ran(result, "the binkd walkthrough's kltset2 and kltidx2")
    base = os.path.join(node.scratch, "var/spool/ftn/fenwa")
    for name in ("FENWA.CNF", "NAMES.KLT", "DIRS.KLT"):
        check(os.path.exists(os.path.join(base, name)), "the walkthrough made no " + name)


def bridged(node, result):
    ran(result, "the exec line with WQ")
    response = read(os.path.join(node.scratch, "bridge.rsp")).decode(errors="replace")
    check("+%s/fido/pub/README.TXT" % node.srv in response, "fenwasrif listed nothing:\n" + response)


def installed(node, result):
    ran(result, "cmake --install")
    prefix = os.path.join(node.scratch, "usr", "local")
    for path in ("bin/fenwaos2", "bin/fenwa", "share/man/man1/fenwaos2.1", "share/man/man1/fenwa.1"):
        check(os.path.exists(os.path.join(prefix, path)), "the install put no " + path)


def prepare_store(node):
    # A second caller, so that --caller '2:5020/*' chooses one of two.
    request = os.path.join(node.scratch, "other.req")
    write(request, "README.TXT\r\n")
    write(os.path.join(node.scratch, "other.dat"), session_record("Other", 2, 5020, 7, 0))
    ran(node.sh("WQ=%s fenwaos2 9600 NORMAL other.rsp x other.req other.dat" % node.base),
        "a request from 2:5020/7")


def prepare_bridge(node):
    write(os.path.join(node.scratch, "binkd.cfg"), "node 2:240/2@fidonet - Sesam42\n")
    write(os.path.join(node.scratch, "bridge.req"), "README.TXT\n")
    write(os.path.join(node.scratch, "bridge.srf"),
          "Sysop Cal Ler\nAKA 2:240/2@fidonet\nBaud 115200\nRequestList %s\nResponseList %s\n"
          "RemoteStatus UNPROTECTED\n" % (os.path.join(node.scratch, "bridge.req"),
                                          os.path.join(node.scratch, "bridge.rsp")))


def prepare_call(node):
    write(os.path.join(node.scratch, "REQUEST-LIST"), "README.TXT\r\nNODELIST !magic1\r\nINNER.TXT\r\n")
    write(os.path.join(node.scratch, "SESSION-INFO"), session_record("Cal_Ler", 2, 240, 1, 0))


# The examples run here, in this order: (first line, replacements, input,
# what to do before, what must hold after).  {base}, {srv}, {lists},
# {scratch}, {bin} and {build} stand for the node's places.
RUN = [
    ("WQ=/home/mailer kltset2",
     [("/home/mailer", "{base}")], b"0", None, configured),
    ("LinksOutOfAreas  no",
     [("/srv", "{srv}")], b"", None, settings_written),
    ("WQ=/home/mailer kltidx2 DIRECTORY-LIST ALIAS-LIST SECURE-DIRECTORY-LIST",
     [("/home/mailer", "{base}"), ("SECURE-DIRECTORY-LIST", "{lists}/secure.lst"),
      ("ALIAS-LIST", "{lists}/magic.lst"), ("DIRECTORY-LIST", "{lists}/areas.lst")],
     b"", None, indexed),
    ("WQ=/home/mailer kltidx2 --check DIRECTORY-LIST ALIAS-LIST SECURE-DIRECTORY-LIST",
     [("/home/mailer", "{base}"), ("SECURE-DIRECTORY-LIST", "{lists}/secure.lst"),
      ("ALIAS-LIST", "{lists}/magic.lst"), ("DIRECTORY-LIST", "{lists}/areas.lst")],
     b"", None, checked),
    ("fenwaos2 SPEED KIND RESPONSE-LIST UNUSED REQUEST-LIST SESSION-INFO",
     [("fenwaos2 ", "WQ={base} fenwaos2 "), ("SPEED", "9600"), ("KIND", "NORMAL")],
     b"", prepare_call, answered),
    ("WQ=/path/to/base build/bin/fenwatry [-s] [-b SPEED] [-n NAME] [-a 2:240/1.0] "
     "WORKDIR README.TXT '*.ZIP'",
     [("/path/to/base", "{base}"), ("build/bin/", "{bin}/"), ("[-s]", "-s"),
      ("[-b SPEED]", "-b 9600"), ("[-n NAME]", "-n Cal_Ler"), ("[-a 2:240/1.0]", "-a 2:240/1.0"),
      ("WORKDIR", "try")],
     b"", lambda node: os.makedirs(os.path.join(node.scratch, "try"), mode=0o755), tried),
    ("WQ=/home/mailer fenwastat --days 30",
     [("/home/mailer", "{base}"), ("/var/www", "{scratch}/var/www")],
     b"", lambda node: (prepare_store(node),
                        os.makedirs(os.path.join(node.scratch, "var/www/fenwa"))), reported),
    ("sudo -u ftn env WQ=/var/spool/ftn/fenwa kltset2",
     [("sudo -u ftn env ", "env "), ("/var/spool/ftn", "{scratch}/var/spool/ftn")],
     b"0", lambda node: os.makedirs(os.path.join(node.scratch, "var/spool/ftn/fenwa")), None),
    ("sudo -u ftn env WQ=/var/spool/ftn/fenwa kltidx2 /etc/fenwa/areas.lst "
     "/etc/fenwa/magic.lst /etc/fenwa/secure.lst",
     [("sudo -u ftn env ", "env "), ("/var/spool/ftn", "{scratch}/var/spool/ftn"),
      ("/etc/fenwa", "{lists}")],
     b"", None, binkd_node_made),
    ("*/10 * * * *  WQ=/var/spool/ftn/fenwa kltidx2 --if-changed --quiet /etc/fenwa/areas.lst "
     "/etc/fenwa/magic.lst /etc/fenwa/secure.lst",
     [("*/10 * * * *  ", ""), ("/var/spool/ftn", "{scratch}/var/spool/ftn"),
      ("/etc/fenwa", "{lists}")],
     b"", None, kept_current),
    ('exec "WQ=/var/spool/ftn/fenwa /usr/local/bin/fenwasrif --binkd-config '
     '/etc/binkd/binkd.cfg *S" *.req',
     # binkd runs the quoted command through sh -c with *S the SRIF file.
     [('exec "', ""), ('" *.req', ""), ("/var/spool/ftn", "{scratch}/var/spool/ftn"),
      ("/usr/local/bin/", "{bin}/"), ("/etc/binkd", "{scratch}"),
      ("*S", "{scratch}/bridge.srf")],
     b"", prepare_bridge, bridged),
    ("cmake -S . -B build && cmake --build build",
     # The build is the one that runs these tests: only the install is run.
     [("cmake -S . -B build && cmake --build build\n", ""), ("build", "{build}"),
      ("/usr/local", "{scratch}/usr/local")],
     b"", None, installed),
]


def placed(text, node):
    return (text.replace("{base}", node.base).replace("{srv}", node.srv)
            .replace("{lists}", node.lists).replace("{scratch}", node.scratch)
            .replace("{bin}", node.bin_dir).replace("{build}", node.build_dir))


def main():
    readme_path, bin_dir, build_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    blocks = code_blocks(read(readme_path).decode())
    by_first = {}
    for line, text in blocks:
        by_first.setdefault(text.split("\n")[0], []).append((line, text))
    failures = []
    run_first = [case[0] for case in RUN]
    for line, text in blocks:
        first = text.split("\n")[0]
        if first not in ELSEWHERE and first not in NOT_HERE and first not in run_first:
            failures.append("README.md:%d: an example no table names: %s" % (line, first))
    for first in list(ELSEWHERE) + list(NOT_HERE) + run_first:
        if len(by_first.get(first, [])) != 1:
            failures.append("README.md holds %d examples that begin %r, not one"
                            % (len(by_first.get(first, [])), first))

    scratch = tempfile.mkdtemp(prefix="fenwa-readme-examples-")
    try:
        node = Node(bin_dir, build_dir, scratch)
        for first, replacements, stdin, before, after in RUN:
            if len(by_first.get(first, [])) != 1:
                continue
            line, text = by_first[first][0]
            try:
                for old, new in replacements:
                    check(old in text, "README.md:%d: the example no longer holds %r" % (line, old))
                    text = text.replace(old, placed(new, node))
                if before:
                    before(node)
                if first == "LinksOutOfAreas  no":
                    write(os.path.join(node.base, "FENWA.SET"), text)
                    result = None
                else:
                    result = node.sh(text, stdin)
                    if after is None:
                        ran(result, "README.md:%d" % line)
                if after:
                    after(node, result)
                print("ok: README.md:%d %s" % (line, first))
            except (TestFailure, OSError, subprocess.SubprocessError) as e:
                failures.append("README.md:%d: %s" % (line, e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
