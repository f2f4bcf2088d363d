#!/usr/bin/env python3
"""Each shipped reply template, chosen by a Reply line, answers a request;
crashmail tosses the reply packet into a *.MSG netmail area, and the
message it wrote is read back: sender, subject, the code page's CHRS line
and the verdicts in the template's words.

Usage: reply_crashmail_test.py BIN-DIR EXAMPLES-DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def fenwa_cnf():
    """Revision 9: node 2:241/5 of Ann Swer, the log FENWA.LOG, no limits."""
    return (b"\x09" + struct.pack("<4H", 2, 241, 5, 0) + b"Ann Swer\0FENWA.LOG\0" +
            struct.pack("<7H", 0, 0, 0, 0, 0, 0, 0) + b"\0")


def session_record(name, zone, net, node):
    record = bytearray(324)
    record[81] = len(name)
    record[82:82 + len(name)] = name
    record[316:324] = struct.pack("<4H", zone, net, node, 0)
    return bytes(record)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Template, its code page, and lines the tossed message must hold.
CASES = [
    ("reply-english.txt", "ascii", "Your request", None,
     ["Hello Cal,", "README.TXT     found. ", "NOPE.ARJ       not found.", "Regards"]),
    ("reply-german.txt", "cp437", "Ihr Filerequest", "\x01CHRS: CP437 2",
     ["Hallo Cal,", "README.TXT     gefunden. ", "NOPE.ARJ       nicht gefunden.",
      "Mit freundlichen Grüßen"]),
    ("reply-russian.txt", "cp866", "Ваш запрос файлов", "\x01CHRS: CP866 2",
     ["Здравствуйте, Cal!", "README.TXT     найден. ", "NOPE.ARJ       не найден.",
      "С уважением,"]),
]


def answer(bin_dir, scratch, template_dir, template):
    base = os.path.join(scratch, "base")
    pub = os.path.join(scratch, "pub") + "/"
    work = os.path.join(scratch, "work")
    for d in (base, pub, work):
        os.makedirs(d)
    write(pub + "README.TXT", b"Read me first.\n")
    write(os.path.join(base, "NAMES.KLT"), b"README.TXT;1;15 ;\r\n")
    write(os.path.join(base, "DIRS.KLT"), (pub + "\r\n").encode())
    write(os.path.join(base, "FENWA.CNF"), fenwa_cnf())
    shutil.copyfile(os.path.join(template_dir, template), os.path.join(base, template))
    write(os.path.join(base, "FENWA.SET"), ("Reply 2:*/* %s\n" % template).encode())
    write(os.path.join(work, "req"), b"README.TXT\r\nNOPE.ARJ\r\n")
    write(os.path.join(work, "info"), session_record(b"Cal_Ler", 2, 240, 1))
    env = dict(os.environ, WQ=base)
    for name in ("FENWA_CALLER_AKAS", "FENWA_CALLER_LISTED", "FENWA_CALLER_PROTECTED",
                 "FENWA_CALLER_ID", "FENWA_TRIAL"):
        env.pop(name, None)
    result = subprocess.run([os.path.join(bin_dir, "fenwaos2"), "115200", "NORMAL", "rsp", "0",
                             "req", "info"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "%s: fenwaos2 ended with %d:\n%s"
          % (template, result.returncode, result.stdout.decode(errors="replace")))
    listed = read(os.path.join(work, "rsp")).split(b"\r\n")
    packets = [l[1:].decode() for l in listed if l.startswith(b"-")]
    check(len(packets) == 1, "%s: the response list names %s" % (template, listed))
    return packets[0]


def toss(crashmail, scratch, packet):
    root = os.path.join(scratch, "tosser")
    for d in ("inbound", "outbound", "tmp", "netmail", "bad"):
        os.makedirs(os.path.join(root, d))
    config = "\n".join([
        'SYSOP "Cal Ler"', 'LOGFILE "%s/crashmail.log"' % root, "LOGLEVEL 6",
        'DUPEFILE "%s/dupes" 200' % root, "DUPEMODE IGNORE",
        'INBOUND "%s/inbound"' % root, 'OUTBOUND "%s/outbound"' % root,
        'TEMPDIR "%s/tmp"' % root, 'CREATEPKTDIR "%s/tmp"' % root,
        'PACKETDIR "%s/outbound"' % root, 'STATSFILE "%s/stats"' % root, "NOROUTE",
        "AKA 2:240/1.0", 'DOMAIN "fidonet"',
        'NETMAIL "NETMAIL" 2:240/1.0 MSG "%s/netmail"' % root,
        'AREA "BAD" 2:240/1.0 MSG "%s/bad"' % root,
    ]) + "\n"
    write(os.path.join(root, "crashmail.prefs"), config.encode())
    copy = os.path.join(root, "inbound", os.path.basename(packet))
    shutil.copyfile(packet, copy)
    result = subprocess.run([crashmail, "SETTINGS", os.path.join(root, "crashmail.prefs"),
                             "TOSSFILE", copy], cwd=root, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    check(result.returncode == 0, "crashmail ended with %d:\n%s"
          % (result.returncode, result.stdout.decode(errors="replace")))
    bad = [n for n in os.listdir(root + "/inbound") + os.listdir(root + "/bad")
           if not n.startswith(".")]
    check(not bad, "crashmail set aside %s" % bad)
    messages = [n for n in os.listdir(root + "/netmail") if n.lower().endswith(".msg")]
    check(len(messages) == 1, "the netmail area holds %s" % messages)
    return read(os.path.join(root, "netmail", messages[0]))


def main():
    bin_dir, template_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    crashmail = shutil.which("crashmail") or "/usr/bin/crashmail"
    check(os.access(crashmail, os.X_OK), "crashmail is missing: CI installs it")
    for template, charset, subject, chrs, lines in CASES:
        with tempfile.TemporaryDirectory(prefix="fenwa-reply-") as scratch:
            msg = toss(crashmail, scratch, answer(bin_dir, scratch, template_dir, template))
            field = lambda offset, size: msg[offset:offset + size].split(b"\0")[0]
            got = (field(0, 36).decode("ascii"), field(36, 36).decode("ascii"),
                   field(72, 72).decode(charset))
            check(got == ("Ann Swer", "Cal Ler", subject),
                  "%s: from, to, subject are %s" % (template, got))
            text = msg[190:].split(b"\0")[0].decode(charset).replace("\r\n", "\r")
            got_lines = text.replace("\n", "\r").split("\r")
            if chrs:
                check(chrs in got_lines, "%s: no %r in %r" % (template, chrs, got_lines))
            else:
                check(not [l for l in got_lines if l.startswith("\x01CHRS")],
                      "%s: a CHRS line in %r" % (template, got_lines))
            for line in lines:
                check(line in got_lines, "%s: no line %r in %r" % (template, line, got_lines))
    print("3 passed, 0 failed")


if __name__ == "__main__":
    main()
