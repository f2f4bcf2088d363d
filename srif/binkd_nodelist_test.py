#!/usr/bin/env python3
"""Rules by the nodelist through real binkd sessions.

The answering node 2:241/5 runs binkd with fenwasrif --binkd-config; its
FENWA.SET names a nodelist written by hand, which kltidx2 compiles:

    Zone 2, Host 240:
      2:240/2  IBN:localhost and the user flag ENC
      2:240/4  IBN:192.0.2.4 (somewhere else than 127.0.0.1)
      2:240/5  IBN:192.0.2.5, with a session password in binkd's node line
      2:240/6  INA:127.0.0.1
      2:240/8  Down, IBN:localhost

Every caller calls from 127.0.0.1 without a password but 2:240/5.  The
flagged node gets every file, a listed node one; 2:240/4 comes from another
place than the nodelist names and is refused as unlisted, with the log
saying why; 2:240/5 proved itself by its password and counts as listed
wherever it calls from; a Down node and a node the nodelist does not list
are refused; and a request of bare wildcards is refused with its own reply.
Each caller's tosser reads the reply it got.

Usage: binkd_nodelist_test.py BIN-DIR   (the directory holding kltidx2, fenwasrif and fenwaos2)
"""

import os
import re
import subprocess
import sys

from binkd_e2e_test import crlf, fenwa_cnf
from binkd_proved_test import ProvedScene
from binkd_testing import check, log_text, read, run_scene, write

FILES = {"A.TXT": b"first\n", "B.TXT": b"second\n" * 3, "C.TXT": b"third\n" * 5}
REQUEST = crlf(sorted(FILES))
NODELIST = (";A nodelist for the test, Day number 352\r\n"
            "Zone,2,Europe,Europe,Zone_Coord,-Unpublished-,300,CM\r\n"
            "Host,240,Test_Net,Somewhere,Net_Coord,-Unpublished-,300,CM\r\n"
            ",2,Flagged,Somewhere,Sysop_Two,-Unpublished-,300,CM,IBN:localhost,U,ENC\r\n"
            ",4,Elsewhere,Somewhere,Sysop_Four,-Unpublished-,300,CM,IBN:192.0.2.4\r\n"
            ",5,Proved,Somewhere,Sysop_Five,-Unpublished-,300,CM,IBN:192.0.2.5\r\n"
            "Hold,6,Plain,Somewhere,Sysop_Six,-Unpublished-,300,IBN,INA:127.0.0.1\r\n"
            "Down,8,Gone,Somewhere,Sysop_Eight,-Unpublished-,300,CM,IBN:localhost\r\n"
            "\x1a")
SETTINGS = ("Nodelist {nodelists}/NODELIST.*\n"
            "FileLists no\n"
            "Caller * Wildcards Deny\n"
            "Caller * Unlisted Deny\n"
            "Caller * Listed Flag U,ENC Limit Files 0\n"
            "Caller * Listed Limit Files 1\n")
LINKS = "node 2:240/5@fidonet - Pass5\n"


class NodelistScene(ProvedScene):
    def set_up_answering_node(self):
        root = os.path.join(self.scratch, "answer")
        self.answer_root = root
        self.base = os.path.join(root, "base")
        for d in ("out", "in", "tin", "base", "nodelist"):
            os.makedirs(os.path.join(root, d))
        pub = os.path.join(root, "pub") + "/"
        for name, data in FILES.items():
            write(pub + name, data)
        nodelists = os.path.join(root, "nodelist")
        write(os.path.join(nodelists, "NODELIST.352"), NODELIST.encode())
        self.settings = SETTINGS.format(nodelists=nodelists)
        write(os.path.join(self.base, "FENWA.SET"), self.settings.encode())
        write(os.path.join(self.base, "FENWA.CNF"),
              fenwa_cnf(2, 241, 5, 0, "Ann Swer", "FENWA.LOG"))
        lists = []
        for name, text in (("dirs.lst", pub + "\n"), ("alias.lst", ""), ("secure.lst", "")):
            lists.append(os.path.join(root, name))
            write(lists[-1], text.encode())
        built = subprocess.run([os.path.join(self.bin_dir, "kltidx2")] + lists, cwd=root,
                               env=dict(os.environ, WQ=self.base), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        out = built.stdout.decode(errors="replace")
        check(built.returncode == 0, "kltidx2 ended with %d:\n%s" % (built.returncode, out))
        check("Nodelist %s/NODELIST.352: 7 entries in %s/NODES.KLT.\n" % (nodelists, self.base)
              in out, "kltidx2 compiled no nodelist:\n" + out)

        self.serve(root, "2:241/5", self.bridge_reading_links(root, LINKS))

    def rule_line(self, number):
        return ": Caller rule of FENWA.SET line %d: %s\n" % (
            number, self.settings.split("\n")[number - 1])


def check_inbound(scene, name, inbound, count):
    """The reply packet and |count| of the files, in whichever order the
    index lists them."""
    arrived = sorted(os.listdir(inbound))
    packets = [n for n in arrived if re.fullmatch(r"[0-9A-F]{8}\.PKT", n)]
    files = [n for n in arrived if n not in packets]
    check(len(packets) == 1 and len(files) == count,
          "%s: expected a packet and %d files, the inbound holds %s" % (name, count, arrived))
    for file in files:
        check(file in FILES and read(os.path.join(inbound, file)) == FILES[file],
              "%s: %s arrived, or with other contents" % (name, file))
    return os.path.join(inbound, packets[0])


def run_rounds(scene):
    scene.set_up_answering_node()
    denied = ["Denied to your system."]
    rounds = [
        # name, address, password, request, files sent, rule, reply lines, log lines
        ("flagged", "2:240/2", None, REQUEST, 3, 5,
         ["A.TXT          found. ", "C.TXT          found. "],
         [": Nodelist %s: 2:240/2 listed (Node).\n"]),
        ("elsewhere", "2:240/4", None, REQUEST, 0, 4, denied,
         ["? 2:240/4 is taken as unlisted: the session came from 127.0.0.1, not from its host"
          " in the nodelist (192.0.2.4).\n"]),
        ("proved-elsewhere", "2:240/5", "Pass5", REQUEST, 1, 6,
         ["found. Denied because number-limit reached."],
         [": Nodelist %s: 2:240/5 listed (Node).\n"]),
        ("hold-by-ina", "2:240/6", None, REQUEST, 1, 6,
         ["found. Denied because number-limit reached."],
         [": Nodelist %s: 2:240/6 listed (Hold).\n"]),
        ("down", "2:240/8", None, REQUEST, 0, 4, denied,
         [": Nodelist %s: 2:240/8 listed Down.\n"]),
        ("not-listed", "2:240/9", None, REQUEST, 0, 4, denied,
         [": Nodelist %s: 2:240/9 not listed.\n"]),
        ("wildcards", "2:240/2", None, crlf(["*.*"]), 0, 3,
         ["Denied: ask for files by name; a request of bare wildcards is refused."], []),
    ]
    log_path = os.path.join(scene.base, "FENWA.LOG")
    source = os.path.join(scene.answer_root, "nodelist", "NODELIST.352")
    for name, address, password, request, expected, rule, reply_lines, log_lines in rounds:
        logged = len(log_text(log_path)) if os.path.exists(log_path) else 0
        inbound = scene.poll(name, address, password, request)
        packet = check_inbound(scene, name, inbound, expected)
        msg = scene.toss(name, address, packet)
        text = msg[190:].split(b"\0")[0].decode("latin-1")
        for line in reply_lines:
            check(line in text, "%s: no %r in the reply:\n%s" % (name, line, text))
        log = log_text(log_path)[logged:]
        for line in [scene.rule_line(rule)] + [l.replace("%s", source) for l in log_lines]:
            check(line in log, "%s: no line %r in the log:\n%s" % (name, line, log))
        print("ok: %s" % name)
    log = log_text(log_path)
    check("fenwasrif:" not in log, "the bridge reported a problem:\n" + log)


def main():
    return run_scene(__doc__, "fnl-", NodelistScene, run_rounds)


if __name__ == "__main__":
    sys.exit(main())
