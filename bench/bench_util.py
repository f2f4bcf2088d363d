"""What the benchmarks share."""
import os
import subprocess
import sys
import time


def session_record():
    """A session record of caller Bench_Caller at 2:240/1, as the mailer
    leaves it for the processor."""
    record = bytearray(324)
    name = b"Bench_Caller"
    record[81] = len(name)
    record[82:82 + len(name)] = name
    for i, value in enumerate((2, 240, 1, 0)):
        record[316 + 2 * i] = value & 0xFF
        record[317 + 2 * i] = value >> 8
    return bytes(record)


def verdict(ratio, target):
    return "ok" if ratio <= target else "MISSED"


def processor_args(binary, work, names, request_file="request.req"):
    """The six arguments a mailer gives the processor for a request of
    |names|, with the request list and session record written into |work|."""
    request = os.path.join(work, request_file)
    with open(request, "wb") as f:
        f.write("".join(name + "\r\n" for name in names).encode())
    with open(os.path.join(work, "session.dat"), "wb") as f:
        f.write(session_record())
    return [binary, "33600", "NORMAL", os.path.join(work, "response.rsp"), "x", request,
            os.path.join(work, "session.dat")]


def processor_time(args, env, cwd):
    """Processor time (user and system) and wall time of one run, which
    must succeed.  On a machine that others share the processor time is
    the steadier figure of the two."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(args, env=env, cwd=cwd, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (args[0], status))
    return usage.ru_utime + usage.ru_stime, time.perf_counter() - start


def clear_packets(base):
    """Removes the reply packets from the base directory, as binkd erases
    each packet after its session."""
    for name in os.listdir(base):
        if name.endswith(".PKT"):
            os.remove(os.path.join(base, name))


def make_store_unavailable(base):
    """Puts a directory where the request store of |base| would be: the
    processor logs once that it cannot open it and answers without
    recording, which measures its own work apart from the store's."""
    os.makedirs(os.path.join(base, "FENWA.DB"))


def build_baseline(revision, scratch):
    """fenwaos2 built from |revision| of this repository, as the project
    builds by default; its bin directory."""
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                         check=True).stdout.strip()
    source = os.path.join(scratch, "baseline-src")
    os.makedirs(source)
    archive = subprocess.Popen(["git", "-C", top, "archive", revision], stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
    if archive.wait() != 0:
        sys.exit("cannot read revision %s" % revision)
    build = os.path.join(scratch, "baseline-build")
    subprocess.run(["cmake", "-S", source, "-B", build],
                   stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", build, "--target", "fenwaos2", "-j4"],
                   stdout=subprocess.DEVNULL, check=True)
    return os.path.join(build, "bin")


def baseline_bin_dir(baseline, scratch):
    """|baseline| when it is a bin directory, else the bin directory of the
    git revision it names, built in |scratch|."""
    if os.path.isdir(baseline):
        return baseline
    print("building fenwaos2 of %s for the comparison ..." % baseline)
    return build_baseline(baseline, scratch)


def write_thousand_file_node(root, settings, lines=1000):
    """A base directory beside an area of |lines| files of 1,000 bytes with
    its index; FENWA.SET holds |settings| (none when empty)."""
    base = os.path.join(root, "base")
    area = os.path.join(root, "area") + "/"
    os.makedirs(base)
    os.makedirs(area)
    names = []
    for i in range(lines):
        name = "F%06d.ZIP" % i
        with open(area + name, "wb") as f:
            f.write(b"x" * 1000)
        names.append("%s;1;1000 ;\r\n" % name)
    with open(os.path.join(base, "NAMES.KLT"), "wb") as f:
        f.write("".join(names).encode())
    with open(os.path.join(base, "DIRS.KLT"), "wb") as f:
        f.write((area + "\r\n").encode())
    config = bytes([9]) + bytes([2, 0, 241, 0, 5, 0, 0, 0]) + b"Bench Sysop\0FENWA.LOG\0" + \
        bytes(14) + b"\0"
    with open(os.path.join(base, "FENWA.CNF"), "wb") as f:
        f.write(config)
    if settings:
        with open(os.path.join(base, "FENWA.SET"), "w") as f:
            f.write(settings)
    return base
