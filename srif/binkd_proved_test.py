#!/usr/bin/env python3
"""Rules by caller through real binkd sessions: Protected and Listed hold
only through the address the session proved.

The answering node 2:241/5 runs binkd with fenwasrif --binkd-config, and
its links in an included file: the link 2:240/2 and the point 2:5020/1.98
each with a session password of its own, and 2:240/4 without one.  FENWA.SET
gives the points of 2:5020/1 no limits when protected, listed callers one
file, and refuses the unlisted:

    Caller 2:5020/1.* Protected Limit Files 0 Kb 0 Minutes 0
    Caller * Listed Limit Files 1
    Caller * Unlisted Deny

The link presents 2:5020/1.99 beside its own address, in both orders, and
must get one file: it proved 2:240/2, not the point.  The real point, with
its own password, gets every file.  A stranger that claims 2:240/4, whose
node line has no password, is Unlisted and refused, though binkd reports
the session LISTED.  Each caller's tosser reads the reply it got.

Usage: binkd_proved_test.py BIN-DIR   (the directory holding fenwasrif and fenwaos2)
"""

import os
import sys

from binkd_e2e_test import Scene, crlf, fenwa_cnf
from binkd_testing import check, log_text, run_scene, write

FILES = {"A.TXT": b"first\n", "B.TXT": b"second\n" * 3, "C.TXT": b"third\n" * 5}
REQUEST = crlf(sorted(FILES))
SETTINGS = ("Caller 2:5020/1.* Protected Limit Files 0 Kb 0 Minutes 0\n"
            "Caller * Listed Limit Files 1\n"
            "Caller * Unlisted Deny\n")
# Odd but valid lines of binkd's own: options before and after the hosts,
# a comment, a 3D address.
LINKS = ("node 2:240/2@fidonet -md - Sesam42\n"
         "node 5020/1.98 127.0.0.1 -nr PointPw,PktPw # the point of 2:5020/1\n"
         "node 2:240/4@fidonet -nr 127.0.0.1 -\n")


class ProvedScene(Scene):
    def set_up_answering_node(self):
        root = os.path.join(self.scratch, "answer")
        self.answer_root = root
        self.base = os.path.join(root, "base")
        for d in ("out", "in", "tin", "base"):
            os.makedirs(os.path.join(root, d))
        pub = os.path.join(root, "pub") + "/"
        names = ""
        for name, data in FILES.items():
            write(pub + name, data)
            names += "%s;1;%d ;\r\n" % (name, len(data))
        write(os.path.join(self.base, "NAMES.KLT"), names.encode())
        write(os.path.join(self.base, "DIRS.KLT"), (pub + "\r\n").encode())
        write(os.path.join(self.base, "FENWA.SET"), SETTINGS.encode())
        write(os.path.join(self.base, "FENWA.CNF"),
              fenwa_cnf(2, 241, 5, 0, "Ann Swer", "FENWA.LOG"))
        self.serve(root, "2:241/5", self.bridge_reading_links(root, LINKS))


def rule_line(number):
    return ": Caller rule of FENWA.SET line %d: %s\n" % (number,
                                                          SETTINGS.split("\n")[number - 1])


def run_rounds(scene):
    scene.set_up_answering_node()
    one_file = {"A.TXT": FILES["A.TXT"]}
    rounds = [
        # name, addresses (the first is the main one), password, files, rule
        ("link-first", "2:240/2@fidonet 2:5020/1.99", "Sesam42", one_file, 2,
         ["A.TXT          found. ", "B.TXT          found. Denied"]),
        ("point-first", "2:5020/1.99@fidonet 2:240/2", "Sesam42", one_file, 2,
         ["A.TXT          found. ", "B.TXT          found. Denied"]),
        ("real-point", "2:5020/1.98", "PointPw", FILES, 1,
         ["A.TXT          found. ", "B.TXT          found. ", "C.TXT          found. "]),
        ("stranger", "2:240/4", None, {}, 3, ["Denied to your system."]),
    ]
    log_path = os.path.join(scene.base, "FENWA.LOG")
    for name, addresses, password, expected, rule, result_lines in rounds:
        logged = len(log_text(log_path)) if os.path.exists(log_path) else 0
        inbound = scene.poll(name, addresses, password, REQUEST)
        packet = scene.check_inbound(name, inbound, expected)
        main = addresses.split()[0].split("@")[0]
        msg = scene.toss(name, main, packet)
        text = msg[190:].split(b"\0")[0].decode("latin-1")
        for line in result_lines:
            check(line in text, "%s: no %r in the reply:\n%s" % (name, line, text))
        log = log_text(log_path)[logged:]
        check(rule_line(rule) in log, "%s: the log does not name rule %d:\n%s" % (name, rule, log))
        print("ok: %s" % name)
    log = log_text(log_path)
    check("fenwasrif:" not in log, "the bridge reported a problem:\n" + log)


def main():
    return run_scene(__doc__, "fenwa-proved-", ProvedScene, run_rounds)


if __name__ == "__main__":
    sys.exit(main())
