#!/usr/bin/env python3
"""Rules by the nodelist through the real programs: kltidx2 compiles a
nodelist written by hand into NODES.KLT, and fenwaos2 applies Listed,
Unlisted, Flag, Hours and Wildcards to callers, with the session's IP
address checked against the host the nodelist names.

Usage: nodelist_e2e_test.py BIN-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from store_e2e_test import Node, check  # noqa: E402

NODELIST = (
    ";A hand-made nodelist for the tests\r\n"
    "Zone,2,Europe,Europe,Zone_Coord,-Unpublished-,300,CM\r\n"
    "Host,5020,Moscow_Net,Moscow,Net_Coord,-Unpublished-,300,CM\r\n"
    ",1,Flagged,Moscow,Sysop_One,-Unpublished-,300,CM,IBN:localhost,U,ENC\r\n"
    "Hold,2,Plain,Moscow,Sysop_Two,-Unpublished-,300,IBN,INA:127.0.0.1\r\n"
    "Down,4,Gone,Moscow,Sysop_Four,-Unpublished-,300,CM,IBN:localhost\r\n"
    ",5,Phone_Only,Moscow,Sysop_Five,7-495-555-0105,300,V34\r\n"
    "Bad,6,A_Line_Left_Out\r\n"
    "\x1a")

RULES = ("Nodelist {nodelists}/nodelist.*\n"
         "Caller * Wildcards Deny\n"
         "Caller * Unlisted Deny\n"
         "Caller * Listed Flag U,ENC Limit Files 3\n"
         "Caller * Listed Limit Files 1\n")

WANTED = ["F01.TXT", "F02.TXT", "F03.TXT", "F04.TXT"]


def build_lookup(node, nodelist=NODELIST, rules=RULES):
    nodelists = os.path.join(node.root, "nodelist")
    os.makedirs(nodelists, exist_ok=True)
    with open(os.path.join(nodelists, "NODELIST.352"), "wb") as f:
        f.write(nodelist.encode())
    node.settings(rules.format(nodelists=nodelists))
    lists = []
    for name, text in (("dirs.lst", node.pub + "\n"), ("alias.lst", ""), ("secure.lst", "")):
        lists.append(os.path.join(node.root, name))
        with open(lists[-1], "w") as f:
            f.write(text)
    ran = subprocess.run([os.path.join(node.bin_dir, "kltidx2")] + lists, cwd=node.root,
                         env=dict(os.environ, WQ=node.base), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    out = ran.stdout.decode()
    check(ran.returncode == 0, out)
    check("Warning: %s/NODELIST.352:8: unknown keyword \"Bad\"; the line is left out\n" % nodelists
          in out, out)
    return nodelists


def run(node, names, number, ip, kind="NORMAL", listed_by_mailer=None):
    env = {"FENWA_CALLER_ID": ip}
    if listed_by_mailer:
        env["FENWA_CALLER_LISTED"] = listed_by_mailer
    return node.run(names, node=number, env=env, kind=kind)


def listed_callers_get_what_their_rules_give(node):
    nodelists = build_lookup(node)
    source = "%s/NODELIST.352" % nodelists
    cases = [
        # what, names, node, ip, kind, files sent, log lines
        ("a listed node with the user flag, from its host", WANTED, 1, "127.0.0.1", "NORMAL", 3,
         [": Nodelist %s: 2:5020/1 listed (Node).\n" % source,
          ": Caller rule of FENWA.SET line 4: Caller * Listed Flag U,ENC Limit Files 3\n"]),
        ("a Hold node from its INA address", WANTED, 2, "127.0.0.1", "NORMAL", 1,
         [": Nodelist %s: 2:5020/2 listed (Hold).\n" % source,
          ": Caller rule of FENWA.SET line 5: Caller * Listed Limit Files 1\n"]),
        ("a stranger claiming the flagged node", WANTED, 1, "192.0.2.66", "NORMAL", 0,
         ["? 2:5020/1 is taken as unlisted: the session came from 192.0.2.66, not from its host"
          " in the nodelist (localhost).\n",
          ": Caller rule of FENWA.SET line 3: Caller * Unlisted Deny\n",
          "+ F01.TXT Denied to your system.\n"]),
        ("the flagged node elsewhere with its password", WANTED, 1, "192.0.2.66", "SECURE", 3,
         [": Nodelist %s: 2:5020/1 listed (Node).\n" % source]),
        ("a Down node", WANTED, 4, "127.0.0.1", "NORMAL", 0,
         [": Nodelist %s: 2:5020/4 listed Down.\n" % source,
          ": Caller rule of FENWA.SET line 3: Caller * Unlisted Deny\n"]),
        ("a node the mailer calls listed and the nodelist does not list", WANTED, 9, "127.0.0.1",
         "NORMAL", 0, [": Nodelist %s: 2:5020/9 not listed.\n" % source]),
        ("bare wildcards", ["*.*", "*"], 1, "127.0.0.1", "NORMAL", 0,
         [": Caller rule of FENWA.SET line 2: Caller * Wildcards Deny\n",
          "+ *.* Denied: ask for files by name; a request of bare wildcards is refused.\n"]),
        ("a wildcard beside a name", ["*", "F01.TXT"], 1, "127.0.0.1", "NORMAL", 3,
         [": Caller rule of FENWA.SET line 4: Caller * Listed Flag U,ENC Limit Files 3\n"]),
    ]
    for what, names, number, ip, kind, files, lines in cases:
        code, listed, log = run(node, names, number, ip, kind, listed_by_mailer="yes")
        check(code == 0, "%s: exit code %d\n%s" % (what, code, log))
        check(len(listed) == files, "%s: %s\n%s" % (what, listed, log))
        for line in lines:
            check(line in log, "%s: no line %r in\n%s" % (what, line, log))
    rows = node.query("SELECT address, listed FROM requests ORDER BY id LIMIT 3")
    check(rows == [("2:5020/1.0", 1), ("2:5020/2.0", 1), ("2:5020/1.0", 0)], rows)


def hours_are_the_local_time_of_this_system(node):
    hour = time.gmtime().tm_hour
    inside = "%d-%d" % ((hour + 23) % 24, (hour + 2) % 24)
    outside = "%d-%d" % ((hour + 2) % 24, (hour + 23) % 24)
    build_lookup(node, rules="Nodelist {nodelists}/nodelist.*\n"
                             "Caller * Hours " + outside + " Deny\n"
                             "Caller * Hours " + inside + " Limit Files 2\n")
    for tz, files in (("UTC0", 2), ("XYZ-12", 0)):
        code, listed, log = node.run(WANTED, node=1, env={"TZ": tz})
        check(code == 0 and len(listed) == files, "TZ %s: %s\n%s" % (tz, listed, log))


def main():
    bin_dir = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="fnl")
    failed = 0
    tests = [listed_callers_get_what_their_rules_give, hours_are_the_local_time_of_this_system]
    try:
        for number, test in enumerate(tests):
            try:
                # The index's paths must fit 79 characters.
                test(Node(bin_dir, os.path.join(scratch, str(number))))
                print("ok   " + test.__name__)
            except AssertionError as e:
                failed += 1
                print("FAIL %s: %s" % (test.__name__, e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
