#!/usr/bin/env python3
"""The README's binkd walkthrough, run as it is written there.

The answering node's binkd.cfg, the test caller's configuration (secured,
and with the two lines that make an ordinary session), the request and the
poll, and crashmail's settings and commands are taken from README.md, so the
text cannot drift from what works.  Only the places change: the spool, the
log and /tmp/caller move into a scratch directory, the programs are the ones
just built, and the port is a free one.  Last, the Windows exec line goes
through binkd's own configuration parser (binkd -d), which must read the
path the README means.

Usage: binkd_readme_test.py README BIN-DIR
"""

import os
import re
import subprocess
import sys

from binkd_testing import (check, find_program, free_port, read, run_in_scratch, stop_processes,
                           wait_until_listening, write)

SESSION_TIMEOUT = 60
WINDOWS_PROGRAM = r"C:\FIDO\FENWA\fenwasrif.exe *S"


def section(readme, heading):
    start = readme.index("\n" + heading + "\n")
    end = readme.find("\n#", start + len(heading) + 2)
    return readme[start:end if end >= 0 else len(readme)]


def code_blocks(text):
    """The indented code blocks of a piece of Markdown, dedented: runs of
    lines indented by four columns or more (seven inside a numbered list)."""
    blocks, current = [], []
    for line in text.split("\n") + [""]:
        if line.startswith("    ") and line.strip():
            current.append(line)
            continue
        if current:
            indent = min(len(l) - len(l.lstrip(" ")) for l in current)
            blocks.append("\n".join(l[indent:] for l in current) + "\n")
            current = []
    return blocks


def block_starting(blocks, start):
    found = [b for b in blocks if b.startswith(start)]
    check(len(found) == 1, "README: no single code block starts with %r" % start)
    return found[0]


class Walkthrough:
    def __init__(self, readme_path, bin_dir, scratch):
        self.readme = read(readme_path).decode()
        self.bin_dir = bin_dir
        self.scratch = scratch
        self.binkd = find_program("binkd", ["/usr/sbin/binkd", "/usr/local/sbin/binkd"])
        self.crashmail = find_program("crashmail", ["/usr/bin/crashmail"])
        self.port = free_port()
        self.spool = os.path.join(scratch, "spool")
        self.base = os.path.join(self.spool, "fenwa")
        self.daemon = None
        self.answer_config = os.path.join(scratch, "binkd.cfg")
        # binkd and crashmail by name, as the README calls them.
        self.env = dict(os.environ, PATH=os.pathsep.join(
            [os.path.dirname(self.binkd), os.path.dirname(self.crashmail),
             os.environ.get("PATH", "")]))

    def placed(self, text, caller_root):
        for old, new in (("/var/spool/ftn", self.spool),
                         ("/var/log/binkd", os.path.join(self.scratch, "log")),
                         ("/usr/local/bin/fenwasrif", os.path.join(self.bin_dir, "fenwasrif")),
                         ("/etc/binkd/binkd.cfg", self.answer_config),
                         ("/tmp/caller", caller_root),
                         ("127.0.0.1:24554", "127.0.0.1:%d" % self.port)):
            text = text.replace(old, new)
        return text

    def run(self, args, **kwargs):
        return subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=SESSION_TIMEOUT, **kwargs)

    # The answering node of "Using FENWA with binkd": FENWA configured with
    # kltset2 (the default address is the README's 2:241/5), an index with
    # one area, and binkd with the README's configuration.
    def start_answering_node(self):
        for d in ("fenwa", "outb", "inb", "tmp"):
            os.makedirs(os.path.join(self.spool, d), exist_ok=True)
        os.makedirs(os.path.join(self.scratch, "log"))
        env = dict(self.env, WQ=self.base)
        setup = subprocess.run([os.path.join(self.bin_dir, "kltset2")], input=b"1Ann Swer\n0",
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=SESSION_TIMEOUT)
        check(setup.returncode == 0, "kltset2 ended with %d" % setup.returncode)
        area = os.path.join(self.scratch, "files")
        self.files = {"README.TXT": b"Read me first.\n", "A.ZIP": b"PK archive\n" * 20}
        for name, data in self.files.items():
            write(os.path.join(area, name), data)
        lists = [os.path.join(self.scratch, n) for n in ("areas.lst", "magic.lst", "secure.lst")]
        for path, text in zip(lists, (area + "\n", "", "")):
            write(path, text.encode())
        built = self.run([os.path.join(self.bin_dir, "kltidx2")] + lists, env=env)
        check(built.returncode == 0, "kltidx2 ended with %d:\n%s"
              % (built.returncode, built.stdout.decode(errors="replace")))

        answering = section(self.readme, "### The answering node")
        config = self.placed(block_starting(code_blocks(answering), 'sysname "'), "")
        # "listen 127.0.0.1:24554 keeps it to this machine", on a free port.
        config += "listen 127.0.0.1:%d\n" % self.port
        write(self.answer_config, config.encode())
        output = os.path.join(self.scratch, "binkd.out")
        self.daemon = subprocess.Popen(
            [self.binkd, self.answer_config], cwd=self.scratch, env=env,
            stdout=open(output, "wb"), stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL, start_new_session=True)
        wait_until_listening(self.daemon, self.port, output)

    # One call of the test caller, its configuration changed by |lines|
    # (a line replaces the README's line of the same keyword).
    def call(self, name, lines=()):
        root = os.path.join(self.scratch, name)
        for d in ("outb", "inb", "tmp"):
            os.makedirs(os.path.join(root, d))
        caller = section(self.readme, "### A test caller")
        blocks = code_blocks(caller)
        config = self.placed(block_starting(blocks, 'sysname "Test Caller"'), root)
        for line in lines:
            keyword = line.split()[0]
            config, n = re.subn(r"(?m)^%s .*$" % keyword, line.replace("\\", "\\\\"), config)
            check(n == 1, "README: the test caller has no single %s line" % keyword)
        write(os.path.join(root, "binkd.cfg"), config.encode())
        commands = self.placed(block_starting(blocks, "printf "), root)
        polled = self.run(["sh", "-ec", commands], cwd=root, env=self.env)
        check(polled.returncode == 0, "%s: the README's poll ended with %d:\n%s"
              % (name, polled.returncode, polled.stdout.decode(errors="replace")))
        return root

    def arrived(self, name, root):
        inbound = sorted(os.listdir(os.path.join(root, "inb")))
        packets = [n for n in inbound if re.fullmatch(r"[0-9A-F]{8}\.PKT", n)]
        files = sorted(n for n in inbound if n not in packets)
        check(len(packets) == 1 and files == sorted(self.files),
              "%s: the inbound holds %s, expected %s and one packet"
              % (name, inbound, sorted(self.files)))
        for f in files:
            check(read(os.path.join(root, "inb", f)) == self.files[f],
                  "%s: %s arrived with other contents" % (name, f))
        return packets[0]

    # crashmail's settings and commands as the README gives them.
    def toss(self, root, packet):
        blocks = code_blocks(section(self.readme, "### A test caller"))
        write(os.path.join(root, "crashmail.prefs"),
              self.placed(block_starting(blocks, "SYSOP "), root).encode())
        commands = self.placed(block_starting(blocks, "mkdir "), root)
        tossed = self.run(["sh", "-ec", commands.replace("XXXXXXXX.PKT", packet)], cwd=root,
                          env=self.env)
        check(tossed.returncode == 0, "crashmail ended with %d:\n%s"
              % (tossed.returncode, tossed.stdout.decode(errors="replace")))
        messages = [n for n in os.listdir(os.path.join(root, "netmail"))
                    if n.lower().endswith(".msg")]
        check(len(messages) == 1, "the netmail area holds %s:\n%s" % (
            messages, read(os.path.join(root, "crashmail.log")).decode(errors="replace")))
        text = read(os.path.join(root, "netmail", messages[0]))[190:].decode("latin-1")
        for line in ("README.TXT     found. ", "A.ZIP          found. "):
            check(line in re.split(r"\r\n|\r|\n", text), "the message has no line %r:\n%s" % (line, text))

    def answering_log(self):
        return read(os.path.join(self.scratch, "log", "binkd.log")).decode(errors="replace")

    def fenwa_log(self):
        return read(os.path.join(self.base, "FENWA.LOG")).decode(errors="replace")

    def stop(self):
        if self.daemon:
            stop_processes([self.daemon])


def secured_and_ordinary_callers(walk):
    walk.start_answering_node()
    root = walk.call("secured")
    walk.toss(root, walk.arrived("secured", root))
    check(walk.fenwa_log().count("SECURED Session.") == 1,
          "the secured caller's session was not a secured one:\n" + walk.fenwa_log())
    check("fenwasrif:" not in walk.fenwa_log(),
          "the bridge reported a problem:\n" + walk.fenwa_log())
    print("ok: the README's test caller, secured, tossed by the README's crashmail")

    ordinary = block_starting(code_blocks(section(walk.readme, "### A test caller")), "address ")
    root = walk.call("ordinary", walk.placed(ordinary, "").splitlines())
    walk.arrived("ordinary", root)
    check(walk.fenwa_log().count("SECURED Session.") == 1,
          "the ordinary caller's session was a secured one:\n" + walk.fenwa_log())
    check("incorrect password" not in walk.answering_log(),
          "a caller was refused:\n" + walk.answering_log())
    print("ok: the README's ordinary caller")

    # What the README warns of: the secured caller's address without its
    # password is refused.
    root = walk.call("refused", [walk.placed("node 2:241/5@fidonet 127.0.0.1:24554 -", "")])
    check(not os.listdir(os.path.join(root, "inb")), "a refused caller got files")
    caller_log = read(os.path.join(root, "binkd.log")).decode(errors="replace")
    check("Bad password" in caller_log, "the caller logs no Bad password:\n" + caller_log)
    check("incorrect password" in walk.answering_log(),
          "the answering binkd logs no incorrect password:\n" + walk.answering_log())
    print("ok: 2:240/2 without its password is refused")


def windows_exec_line(walk):
    line = block_starting(code_blocks(section(walk.readme, "### A Windows mailer")), "exec ")
    root = os.path.join(walk.scratch, "windows")
    for d in ("outb", "inb", "tmp"):
        os.makedirs(os.path.join(root, d))
    config = "\n".join([
        'sysname "x"', 'sysop "x"', 'location "x"', "nodeinfo 115200,TCP,BINKP",
        "address 2:241/5@fidonet", "domain fidonet %s/outb 2" % root,
        "inbound %s/inb" % root, "temp-inbound %s/tmp" % root]) + "\n" + line
    write(os.path.join(root, "binkd.cfg"), config.encode())
    dumped = walk.run([walk.binkd, "-d", os.path.join(root, "binkd.cfg")])
    text = dumped.stdout.decode(errors="replace")
    check(dumped.returncode == 0, "binkd -d ended with %d:\n%s" % (dumped.returncode, text))
    programs = re.findall(r'^\s+"(.*)" on "\*\.req"$', text, re.M)
    check(programs == [WINDOWS_PROGRAM], "binkd reads the README's exec line as %s, not %r"
          % (programs, WINDOWS_PROGRAM))
    print("ok: binkd reads the Windows exec line as %s" % WINDOWS_PROGRAM)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    readme, bin_dir = (os.path.abspath(a) for a in sys.argv[1:])

    def test(scratch):
        walk = Walkthrough(readme, bin_dir, scratch)
        try:
            windows_exec_line(walk)
            secured_and_ordinary_callers(walk)
        finally:
            walk.stop()
    return run_in_scratch("fenwa-readme-", ["log/binkd.log", "binkd.out",
                                            "spool/fenwa/FENWA.LOG"], test)


if __name__ == "__main__":
    sys.exit(main())
