#!/usr/bin/env python3
"""File requests through the real mailer and the real tosser.

Two binkd nodes on 127.0.0.1, each with its own configuration, directories
and port.  The calling node (2:240/1, or 2:240/2 with a session password)
puts a file request for the answering node 2:241/5 into its outbound and
polls once; the answering node's binkd runs fenwasrif, which runs fenwaos2.
The test then looks at what arrived in the calling node's inbound, and
tosses the reply packet with crashmail into a *.MSG netmail area and reads
the message back.  One round asks as today's callers do: a long name,
update requests, passwords, the newest nodelist by its magic name, and a
file whose path holds a blank, which binkd could not send.  A caller of a
second network (zone 21) gets its reply from the node's address there.
A log that cannot be opened is said on binkd's standard error.
Then the open and the protected caller poll at the same moment, and each
must get its own reply, and a caller presents two addresses.  Last, kltidx2
builds the index with its file lists, and a caller asks for them by their
built-in magic names.  The request store then holds, for every session, what
binkd said of the caller: its addresses, a protected session or not, listed
or not, and its IP.

Usage: binkd_e2e_test.py BIN-DIR   (the directory holding fenwasrif and fenwaos2)
"""

import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import time

from binkd_testing import (check, find_program, free_port, log_text, read, run_scene, TestFailure,
                           wait_until_listening, write)

SESSION_TIMEOUT = 60  # seconds for one poll, request processing included

ANSWER_ADDRESS = "2:241/5"
# The answering node's address in a second network, listed in FENWA.SET; a
# caller from there gets its reply from this one.
OTHERNET_ADDRESS = "21:1/100"
OTHERNET_CALLER = "21:1/200"
OPEN_CALLER = "2:240/1"
PROTECTED_CALLER = "2:240/2"
# Its binkd presents both addresses; the reply goes to the first.
TWO_AKAS_CALLER = "2:240/3@fidonet 1:234/7"
PASSWORD = "Sesam42"

# What the answering node offers: name -> contents.
OPEN_FILES = {"README.TXT": b"Read me first.\n", "A.ZIP": b"PK archive A\n" * 50,
              "B.ZIP": b"PK archive B\n" * 70}
SECRET_FILES = {"SECRET.ARC": b"for password sessions only\n" * 10}
MAGIC_NAME, MAGIC_TARGET = "FILES", "magic/allfiles.lst"
MAGIC_CONTENT = b"All our files, listed.\n"

REQUEST = ["README.TXT", "*.ZIP", MAGIC_NAME, "SECRET.ARC"]

# What today's callers send as well: a long name, update requests,
# passwords (FENWA.SET) and a magic name for the newest nodelist.
LONG_NAME = "a-long-file-name-from-a-unix-area.tar.gz"
LONG_CONTENT = b"long names are read whole\n"
PROTECTED_FILES = {"MEMBERS.LST": (b"for those who know the word\n", "Members"),
                   "PRIVATE.LST": (b"not for guessers\n", "Private")}
# A file in an area whose path holds a blank: binkd would cut the path, so
# the caller reads "Not available." and gets nothing for it.
SPACED_AREA, SPACED_NAME, SPACED_CONTENT = "my files", "SPACED.TXT", b"never sent\n"
NODELISTS = {"NODELIST.Z35": (b"nodelist, issue 35\n", 1701388800),
             "NODELIST.Z42": (b"nodelist, issue 42\n", 1702598400)}


def fenwa_cnf(zone, net, node, point, sysop, logfile):
    """The configuration file of the processor, revision 9."""
    words = struct.pack("<4H", zone, net, node, point)
    limits = struct.pack("<7H", 0, 0, 0, 0, 0, 0, 0)
    return (b"\x09" + words + sysop.encode() + b"\0" + logfile.encode() + b"\0" +
            limits + b"\0")


def binkd_config(root, name, address, port, extra):
    zone = address.split()[0].split(":")[0]
    return "\n".join([
        'sysname "%s"' % name,
        'sysop "%s"' % name,
        'location "Loopback"',
        "nodeinfo 115200,TCP,BINKP",
        "domain fidonet %s/out %s" % (root, zone),
        "address %s@fidonet" % address,
        "inbound %s/in" % root,
        "inbound-nonsecure %s/in" % root,
        "temp-inbound %s/tin" % root,
        "log %s/binkd.log" % root,
        "loglevel 6",
        "listen 127.0.0.1:%d" % port,
    ] + extra) + "\n"


class Scene:
    def __init__(self, bin_dir, scratch):
        self.bin_dir = bin_dir
        self.scratch = scratch
        self.binkd = find_program("binkd", ["/usr/sbin/binkd", "/usr/local/sbin/binkd"])
        self.crashmail = find_program("crashmail", ["/usr/bin/crashmail"])
        for program in ("fenwasrif", "fenwaos2"):
            check(os.access(os.path.join(bin_dir, program), os.X_OK),
                  "%s is not built in %s" % (program, bin_dir))
        self.daemons = []

    # The answering node: binkd serving, fenwasrif for *.req, the file areas.
    def set_up_answering_node(self):
        root = os.path.join(self.scratch, "answer")
        self.answer_root = root
        self.base = os.path.join(root, "base")
        for d in ("out", "in", "tin", "base"):
            os.makedirs(os.path.join(root, d))
        pub = os.path.join(root, "pub") + "/"
        secret = os.path.join(root, "secret") + "/"
        for name, data in OPEN_FILES.items():
            write(pub + name, data)
        for name, data in SECRET_FILES.items():
            write(secret + name, data)
        # An absolute target in small letters: the response list must name it
        # in the case the file system has.
        magic_path = os.path.join(root, MAGIC_TARGET)
        write(magic_path, MAGIC_CONTENT)
        names = "%s;%s;0; \r\n" % (MAGIC_NAME, magic_path)
        for name, (data, modified) in NODELISTS.items():
            write(os.path.join(root, "nodelist", name), data)
            os.utime(os.path.join(root, "nodelist", name), (modified, modified))
        names += "NODELIST;%s;0; \r\n" % os.path.join(root, "nodelist", "NODELIST.Z??")
        write(pub + LONG_NAME, LONG_CONTENT)
        names += "%s;1;%d ;\r\n" % (LONG_NAME, len(LONG_CONTENT))
        settings = "Address %s\n" % OTHERNET_ADDRESS
        spaced = os.path.join(root, SPACED_AREA) + "/"
        write(spaced + SPACED_NAME, SPACED_CONTENT)
        for name, (data, password) in PROTECTED_FILES.items():
            write(pub + name, data)
            names += "%s;1;%d ;\r\n" % (name, len(data))
            settings += "Password %s File %s\n" % (password, name)
        write(os.path.join(self.base, "FENWA.SET"), settings.encode())
        for name, data in OPEN_FILES.items():
            names += "%s;1;%d ;\r\n" % (name, len(data))
        for name, data in SECRET_FILES.items():
            names += "%s;2;%dS;\r\n" % (name, len(data))
        names += "%s;3;%d ;\r\n" % (SPACED_NAME, len(SPACED_CONTENT))
        write(os.path.join(self.base, "NAMES.KLT"), names.encode())
        write(os.path.join(self.base, "DIRS.KLT"),
              (pub + "\r\n" + secret + "\r\n" + spaced + "\r\n").encode())
        write(os.path.join(self.base, "FENWA.CNF"),
              fenwa_cnf(2, 241, 5, 0, "Ann Swer", "FENWA.LOG"))

        self.serve(root, "%s@fidonet %s" % (ANSWER_ADDRESS, OTHERNET_ADDRESS), [
            "node %s@fidonet - %s" % (PROTECTED_CALLER, PASSWORD),
            'exec "%s *S" *.req' % os.path.join(self.bin_dir, "fenwasrif"),
        ])

    # The answering binkd in |root|, for |addresses|, with |lines| of its
    # own in root/binkd.cfg; WQ names the base directory.
    def serve(self, root, addresses, lines):
        self.answer_port = free_port()
        config_path = os.path.join(root, "binkd.cfg")
        write(config_path, binkd_config(root, "Ann Swer", addresses, self.answer_port,
                                        lines).encode())
        out = open(os.path.join(root, "binkd.out"), "wb")
        daemon = subprocess.Popen([self.binkd, "-s", config_path], cwd=root,
                                  env=dict(os.environ, WQ=self.base), stdout=out,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                  start_new_session=True)
        self.daemons.append(daemon)
        wait_until_listening(daemon, self.answer_port, os.path.join(root, "binkd.out"))

    # The lines of a binkd.cfg that take the links of root/links.inc and
    # hand requests to the bridge, which reads that configuration.
    def bridge_reading_links(self, root, links):
        write(os.path.join(root, "links.inc"), links.encode())
        return ["include %s" % os.path.join(root, "links.inc"),
                'exec "%s --binkd-config %s *S" *.req' % (
                    os.path.join(self.bin_dir, "fenwasrif"), os.path.join(root, "binkd.cfg"))]

    # One calling node per round: its own directories, port and inbound.
    def poll(self, round_name, caller, password, request_bytes):
        return self.finish_poll(round_name,
                                self.start_poll(round_name, caller, password, request_bytes))

    def start_poll(self, round_name, caller, password, request_bytes):
        answer = answering_address(caller)
        root = os.path.join(self.scratch, round_name)
        for d in ("out", "in", "tin"):
            os.makedirs(os.path.join(root, d))
        config = binkd_config(root, "Cal Ler", caller, free_port(), [
            "node %s@fidonet 127.0.0.1:%d %s" % (answer, self.answer_port, password or "-"),
        ])
        write(os.path.join(root, "binkd.cfg"), config.encode())
        # BSO: net and node as four hex digits each, in the caller's own zone.
        net, node = (int(n) for n in answer.split(":")[1].split("/"))
        write(os.path.join(root, "out", "%04x%04x.req" % (net, node)), request_bytes)
        caller_process = subprocess.Popen(
            [self.binkd, "-p", "-P", answer + "@fidonet", os.path.join(root, "binkd.cfg")],
            cwd=root, stdout=open(os.path.join(root, "binkd.out"), "wb"),
            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        self.daemons.append(caller_process)
        return caller_process

    def finish_poll(self, round_name, caller_process):
        root = os.path.join(self.scratch, round_name)
        try:
            caller_process.wait(timeout=SESSION_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise TestFailure("%s: the calling binkd did not finish within %d s"
                              % (round_name, SESSION_TIMEOUT))
        check(caller_process.returncode == 0,
              "%s: the calling binkd ended with %d" % (round_name, caller_process.returncode))
        return os.path.join(root, "in")

    def check_inbound(self, round_name, inbound, expected):
        arrived = sorted(os.listdir(inbound))
        packets = [n for n in arrived if re.fullmatch(r"[0-9A-F]{8}\.PKT", n)]
        check(len(packets) == 1, "%s: expected one reply packet, the inbound holds %s"
              % (round_name, arrived))
        files = sorted(n for n in arrived if n not in packets)
        check(files == sorted(expected), "%s: the inbound holds %s, expected %s and the packet"
              % (round_name, files, sorted(expected)))
        for name in files:
            check(read(os.path.join(inbound, name)) == expected[name],
                  "%s: %s arrived with other contents" % (round_name, name))
        # binkd erased the sent packet ("-"); nothing is left for the next run.
        # The answering binkd erases it after its side of the session ends,
        # which may be a moment after the caller has ended its own.
        deadline = time.monotonic() + SESSION_TIMEOUT
        while True:
            leftovers = [n for n in os.listdir(self.base) if n.upper().endswith(".PKT")]
            if not leftovers or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        check(not leftovers, "%s: packets left in the base directory: %s" % (round_name, leftovers))
        return os.path.join(inbound, packets[0])

    # crashmail tosses the reply into a *.MSG netmail area.
    def toss(self, round_name, caller, packet):
        root = os.path.join(self.scratch, round_name, "tosser")
        caller_4d = caller if "." in caller else caller + ".0"
        for d in ("inbound", "outbound", "tmp", "netmail", "bad"):
            os.makedirs(os.path.join(root, d))
        config = "\n".join([
            'SYSOP "Cal Ler"',
            'LOGFILE "%s/crashmail.log"' % root,
            "LOGLEVEL 6",
            'DUPEFILE "%s/dupes" 200' % root,
            "DUPEMODE IGNORE",
            'INBOUND "%s/inbound"' % root,
            'OUTBOUND "%s/outbound"' % root,
            'TEMPDIR "%s/tmp"' % root,
            'CREATEPKTDIR "%s/tmp"' % root,
            'PACKETDIR "%s/outbound"' % root,
            'STATSFILE "%s/stats"' % root,
            "NOROUTE",
            "AKA %s" % caller_4d,
            'DOMAIN "fidonet"',
            'NETMAIL "NETMAIL" %s MSG "%s/netmail"' % (caller_4d, root),
            'AREA "BAD" %s MSG "%s/bad"' % (caller_4d, root),
        ]) + "\n"
        write(os.path.join(root, "crashmail.prefs"), config.encode())
        # crashmail deletes what it tossed: it gets a copy, under the 8.3 name.
        copy = os.path.join(root, "inbound", os.path.basename(packet))
        shutil.copyfile(packet, copy)
        result = subprocess.run([self.crashmail, "SETTINGS", os.path.join(root, "crashmail.prefs"),
                                 "TOSSFILE", copy], cwd=root, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        log = log_text(os.path.join(root, "crashmail.log"))
        check(result.returncode == 0, "%s: crashmail ended with %d:\n%s"
              % (round_name, result.returncode, result.stdout.decode(errors="replace")))
        bad = [n for n in os.listdir(root + "/inbound") + os.listdir(root + "/bad")
               if not n.startswith(".")]
        check(not bad, "%s: crashmail set aside %s:\n%s" % (round_name, bad, log))
        messages = sorted(n for n in os.listdir(root + "/netmail") if n.lower().endswith(".msg"))
        check(len(messages) == 1, "%s: the netmail area holds %s, expected one message:\n%s\n%s"
              % (round_name, messages, log, result.stdout.decode(errors="replace")))
        return read(os.path.join(root, "netmail", messages[0]))

    def check_message(self, round_name, msg, caller, result_lines):
        check(len(msg) > 190, "%s: the tossed message is %d bytes" % (round_name, len(msg)))
        def field(offset, size):
            return msg[offset:offset + size].split(b"\0")[0].decode("latin-1")
        got = (field(0, 36), field(36, 36), field(72, 72))
        check(got == ("Ann Swer", "Cal Ler", "Your request"),
              "%s: from, to, subject are %s" % (round_name, got))
        text = msg[190:].split(b"\0")[0].decode("latin-1")
        lines = [l for l in re.split(r"\r\n|\r|\n", text)]
        intl = "\x01INTL %s %s" % (caller, answering_address(caller))
        check(intl in lines, "%s: no line %r in %r" % (round_name, intl, lines))
        for line in result_lines:
            check(line in lines, "%s: no result line %r in %r" % (round_name, line, lines))


def answering_address(caller):
    """The node answers a caller of the other network from its address there."""
    return OTHERNET_ADDRESS if caller.startswith("21:") else ANSWER_ADDRESS


def crlf(lines):
    return "".join(l + "\r\n" for l in lines).encode()


def lf(lines):
    return "".join(l + "\n" for l in lines).encode()


def today_round():
    """A long name, +time and -time each sending and holding back, a right
    and a wrong password, and the newest nodelist by its magic name."""
    future = int(time.time()) + 86400  # the files were all written before
    request = ["%s -%d" % (LONG_NAME, future), "README.TXT +1000000000", "A.ZIP +%d" % future,
               "B.ZIP -1000000000", "MEMBERS.LST !members", "PRIVATE.LST !Members", "NODELIST",
               SPACED_NAME]
    expected = {LONG_NAME: LONG_CONTENT, "README.TXT": OPEN_FILES["README.TXT"],
                "MEMBERS.LST": PROTECTED_FILES["MEMBERS.LST"][0],
                "NODELIST.Z42": NODELISTS["NODELIST.Z42"][0]}
    result_lines = [LONG_NAME.upper() + " found. ", "README.TXT     found. ",
                    "A.ZIP          found. Not newer than yours.",
                    "B.ZIP          found. Newer than asked for.", "MEMBERS.LST    found. ",
                    "NODELIST       found. ", "PRIVATE.LST    not found.",
                    SPACED_NAME + "     found. Not available."]
    return ("today", OPEN_CALLER, None, crlf(request), expected, result_lines)


def lists_round(scene):
    """The lists kltidx2 writes, asked for by their built-in magic names: they
    name the open files with their descriptions, and neither the secured
    area's files nor the files that ask a password."""
    root = scene.answer_root
    pub, secret = os.path.join(root, "pub"), os.path.join(root, "secret")
    write(os.path.join(pub, "FILES.BBS"), b"README.TXT  Read this first\r\nA.ZIP       Archive A\r\n")
    write(os.path.join(pub, "DIR.BBS"), b"Public files\r\n")
    lists = {}
    for name, text in (("dirs.lst", pub + "\n"), ("alias.lst", ""), ("secure.lst", secret + "\n")):
        lists[name] = os.path.join(root, name)
        write(lists[name], text.encode())
    built = subprocess.run(
        [os.path.join(scene.bin_dir, "kltidx2"), lists["dirs.lst"], lists["alias.lst"],
         lists["secure.lst"]], env=dict(os.environ, WQ=scene.base), cwd=root,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(built.returncode == 0, "kltidx2 ended with %d:\n%s"
          % (built.returncode, built.stdout.decode(errors="replace")))
    expected = {}
    for list_name in ("ALLFILES.TXT", "NEWFILES.TXT"):
        listed = read(os.path.join(scene.base, list_name))
        wanted = [b"Read this first\r\n", b"A.ZIP "]
        if list_name == "ALLFILES.TXT":
            wanted.append(b"\r\nPublic files\r\n")
        for text in wanted:
            check(text in listed, "%s does not hold %r:\n%r" % (list_name, text, listed))
        for unwanted in (b"SECRET.ARC", b"MEMBERS.LST", b"PRIVATE.LST", b"\n\n"):
            check(unwanted not in listed, "%s holds %r:\n%r" % (list_name, unwanted, listed))
        expected[list_name] = listed
    result_lines = ["FILES          found. ", "NEWFILES       found. "]
    return ("lists", OPEN_CALLER, None, crlf(["FILES", "NEWFILES"]), expected, result_lines)


def run_rounds(scene):
    scene.set_up_answering_node()
    open_reply = dict(OPEN_FILES, **{os.path.basename(MAGIC_TARGET): MAGIC_CONTENT})
    secured_reply = dict(open_reply, **SECRET_FILES)
    found = ["README.TXT     found. ", "A.ZIP          found. ", "B.ZIP          found. ",
             "FILES          found. "]
    rounds = [
        ("open", OPEN_CALLER, None, crlf(REQUEST), open_reply,
         found + ["SECRET.ARC     SECURED Sessions only."]),
        ("protected", PROTECTED_CALLER, PASSWORD, crlf(REQUEST), secured_reply,
         found + ["SECRET.ARC     found. "]),
        ("unix-lines", OPEN_CALLER, None, lf(REQUEST), open_reply,
         found + ["SECRET.ARC     SECURED Sessions only."]),
        today_round(),
        ("othernet", OTHERNET_CALLER, None, crlf(REQUEST), open_reply,
         found + ["SECRET.ARC     SECURED Sessions only."]),
    ]
    def check_round(name, inbound, caller, expected, result_lines):
        packet = scene.check_inbound(name, inbound, expected)
        msg = scene.toss(name, caller, packet)
        scene.check_message(name, msg, caller, result_lines)
        print("ok: %s" % name)

    for name, caller, password, request, expected, result_lines in rounds:
        inbound = scene.poll(name, caller, password, request)
        check_round(name, inbound, caller, expected, result_lines)

    # Two sessions at once: each caller gets its own reply, and only the
    # protected one the secured file.  binkd sends a request under a name
    # drawn afresh for each session, and two callers started in the same
    # second draw the same; the answering binkd takes a file of a name and
    # size it still holds in its inbound as received ("already have") and
    # never starts the bridge for it.  So the second request has other line
    # ends, and so another size.
    together = [("together-" + r[0],) + r[1:] for r in rounds[:2]]
    together[1] = together[1][:3] + (lf(REQUEST),) + together[1][4:]
    started = [scene.start_poll(name, caller, password, request)
               for name, caller, password, request, _, _ in together]
    inbounds = [scene.finish_poll(r[0], process) for r, process in zip(together, started)]
    for (name, caller, _, _, expected, result_lines), inbound in zip(together, inbounds):
        check_round(name, inbound, caller, expected, result_lines)
    # A caller that presents two addresses: the bridge hands both to the
    # processor, which records them (check_store).
    inbound = scene.poll("two-akas", TWO_AKAS_CALLER, None, crlf(["README.TXT"]))
    scene.check_inbound("two-akas", inbound, {"README.TXT": OPEN_FILES["README.TXT"]})
    print("ok: two-akas")
    # Last, as it replaces the index the rounds above were answered from.
    name, caller, password, request, expected, result_lines = lists_round(scene)
    check_round(name, scene.poll(name, caller, password, request), caller, expected, result_lines)

    log = log_text(os.path.join(scene.base, "FENWA.LOG"))
    check("fenwasrif:" not in log, "the bridge reported a problem:\n" + log)
    check_store(scene)
    unopenable_log_round(scene)


def unopenable_log_round(scene):
    """A log the mailer's user cannot open: the caller is answered as
    before, and binkd's standard error, on which binkd hands on what the
    programs it starts write there (its log file shows none of it), names
    the log and the system's reason."""
    unopenable = os.path.join(scene.scratch, "no-such-directory", "fenwa.log")
    write(os.path.join(scene.base, "FENWA.CNF"),
          fenwa_cnf(2, 241, 5, 0, "Ann Swer", unopenable))
    inbound = scene.poll("unopenable-log", OPEN_CALLER, None, crlf(["README.TXT"]))
    scene.check_inbound("unopenable-log", inbound, {"README.TXT": OPEN_FILES["README.TXT"]})
    binkd_out = log_text(os.path.join(scene.answer_root, "binkd.out"))
    said = "? Could not open the log %s: No such file or directory\n" % unopenable
    check(said in binkd_out, "binkd's standard error does not say %r:\n%s" % (said, binkd_out))
    print("ok: unopenable-log")


def check_store(scene):
    """What binkd said of each caller reached the request store through the
    bridge: the caller's address, whether its session was protected, that
    binkd did not find it listed (no nodelist here), and its IP."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(scene.base, "FENWA.DB"), uri=True)
    try:
        rows = db.execute(
            "SELECT r.address, r.secured, r.listed, r.caller_ip,"
            " (SELECT group_concat(address, ' ') FROM caller_addresses WHERE request_id = r.id)"
            " FROM requests r ORDER BY r.id").fetchall()
    finally:
        db.close()
    def caller(address, secured, listed, addresses):
        return (address, secured, listed, "127.0.0.1", " ".join(sorted(addresses)))
    open_caller = caller("2:240/1.0", 0, 0, ["2:240/1.0"])
    # binkd counts a node of its configuration as listed.
    protected_caller = caller("2:240/2.0", 1, 1, ["2:240/2.0"])
    expected = [open_caller, protected_caller, open_caller, open_caller,
                caller("21:1/200.0", 0, 0, ["21:1/200.0"]), open_caller, protected_caller,
                caller("2:240/3.0", 0, 0, ["2:240/3.0", "1:234/7.0"]), open_caller]
    got = [row[:4] + (" ".join(sorted(row[4].split())),) for row in rows]
    # The two sessions at once may be recorded in either order.
    check(sorted(got[5:7]) == sorted(expected[5:7]) and got[:5] + got[7:] ==
          expected[:5] + expected[7:],
          "the store recorded the callers as\n  %r\nexpected\n  %r" % (got, expected))
    print("ok: store")


def main():
    return run_scene(__doc__, "fenwa-binkd-", Scene, run_rounds)


if __name__ == "__main__":
    sys.exit(main())
