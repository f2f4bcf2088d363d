"""What the binkd tests share: their failures, whole files, a free port,
binkd daemons started and stopped, and the scratch directory a test runs
in, kept on request (FENWA_KEEP_SCRATCH=1)."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

LISTEN_TIMEOUT = 15  # seconds for an answering binkd to listen


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def find_program(name, also):
    path = shutil.which(name)
    if path:
        return path
    for candidate in also:
        if os.access(candidate, os.X_OK):
            return candidate
    raise TestFailure("%s is not installed (apt-get install %s); "
                      "this test needs the real program" % (name, name))


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def log_text(path):
    """A log for a message: its text, or a note that there is none."""
    try:
        return read(path).decode(errors="replace")
    except OSError:
        return "(no %s)" % path


def wait_until_listening(daemon, port, output_path):
    """Waits for the answering binkd |daemon| to take calls on |port|; what
    it printed (at |output_path|) tells why when it ends instead."""
    deadline = time.monotonic() + LISTEN_TIMEOUT
    while time.monotonic() < deadline:
        check(daemon.poll() is None, "the answering binkd ended at start-up:\n" + log_text(output_path))
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise TestFailure("the answering binkd does not listen on port %d" % port)


def stop_processes(processes):
    """Ends each process started in a session of its own, with its children
    (binkd forks one per session)."""
    for process in processes:
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for process in processes:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=10)


def stop_on_signal(number, frame):
    raise TestFailure("stopped by signal %d" % number)


def run_in_scratch(prefix, logs, body):
    """Runs body(scratch) in a new scratch directory and returns the exit
    status: 0, or 1 after the failure and the |logs| (paths in the scratch
    directory) are printed.  A test runner that gives up sends SIGTERM: it
    fails the test too, so that the body's daemons are stopped."""
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        body(scratch)
        return 0
    except (TestFailure, subprocess.TimeoutExpired, OSError, ValueError) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        for log in logs:
            print("---- %s\n%s" % (log, log_text(os.path.join(scratch, log))), file=sys.stderr)
        return 1
    finally:
        if os.environ.get("FENWA_KEEP_SCRATCH"):
            print("scratch kept in %s" % scratch, file=sys.stderr)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


def run_scene(doc, prefix, scene_class, rounds):
    """The main of a test of real binkd sessions: BIN-DIR as the one
    argument, a scene of |scene_class| in a scratch directory, |rounds| run
    on it, its daemons stopped in any case, and binkd's and the processor's
    logs shown when it fails."""
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
        return 2
    bin_dir = os.path.abspath(sys.argv[1])

    def test(scratch):
        scene = scene_class(bin_dir, scratch)
        try:
            rounds(scene)
        finally:
            stop_processes(scene.daemons)
    return run_in_scratch(prefix, ["answer/binkd.log", "answer/binkd.out",
                                   "answer/base/FENWA.LOG"], test)
