#!/usr/bin/env python3
"""fenwastat's page in a real browser.

Fills a request store with made-up requests (hostile sysop names among
them), has fenwastat write its page, and loads the page in headless
chromium.  The page must load without a message on the browser's console
(a blocked script or fetch, a failed load), and the DOM that chromium built
must hold one bar per day and series, no element that a caller's name
could have smuggled in, and those names as text.  A page with a script
planted in it must show on the console, so the check is known to see.

Skipped (exit 77) when chromium is not installed; CI installs it.

Usage: browser_test.py BIN-DIR   (the directory holding fenwastat and fill_request_store)
"""

import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

DAYS_WITH_REQUESTS = 9
DAYS_SHOWN = 12  # three days without requests: their bars are there, of no height
HOSTILE_NAMES = ["<script>alert(1)</script>", "\"><img src=x onerror=alert(2)>"]


class Dom(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.bars = {}
        self.bar_widths = []
        self.tables = []
        self.tags = {}
        self.cells = []
        self._cell = None

    def handle_starttag(self, tag, attrs):
        self.tags[tag] = self.tags.get(tag, 0) + 1
        if tag == "rect":
            series = dict(attrs).get("class")
            self.bars[series] = self.bars.get(series, 0) + 1
            self.bar_widths.append(float(dict(attrs).get("width", "0")))
        if tag == "table":
            self.tables.append(dict(attrs).get("id"))
        if tag == "td":
            self._cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self._cell is not None:
            self.cells.append(self._cell)
            self._cell = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def load(browser, page, scratch):
    """The DOM chromium built of |page|, and its console messages."""
    profile = tempfile.mkdtemp(dir=scratch)
    ran = subprocess.run(
        [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
         "--dump-dom", "file://" + page],
        capture_output=True, timeout=180)
    if ran.returncode != 0:
        sys.exit("chromium ended with %d:\n%s" % (ran.returncode, ran.stderr.decode(errors="replace")))
    console = [line for line in ran.stderr.decode(errors="replace").splitlines()
               if ":CONSOLE" in line]
    return ran.stdout.decode(), console


def write_page(bin_dir, base, page, *options):
    subprocess.run([os.path.join(bin_dir, "fenwastat"), *options, "--html", page],
                   check=True, env=dict(os.environ, WQ=base))


def main():
    bin_dir = sys.argv[1]
    browser = chromium()
    if not browser:
        print("chromium is not installed: the page is not tried in a browser "
              "(apt-get install chromium)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        base = os.path.join(scratch, "base")
        os.mkdir(base)
        subprocess.run([os.path.join(bin_dir, "fill_request_store"),
                        os.path.join(base, "FENWA.DB"), "150", str(DAYS_WITH_REQUESTS), "12"],
                       check=True)
        page = os.path.join(scratch, "requests.html")
        write_page(bin_dir, base, page, "--days", str(DAYS_SHOWN))

        dom_text, console = load(browser, page, scratch)
        if console:
            failures.append("the page put messages on the console:\n" + "\n".join(console))
        dom = Dom()
        dom.feed(dom_text)
        for series in ("files", "kb"):
            if dom.bars.get(series, 0) != DAYS_SHOWN:
                failures.append("%d bars of %s, not one for each of %d days"
                                % (dom.bars.get(series, 0), series, DAYS_SHOWN))
        if dom.tags.get("svg", 0) != 1:
            failures.append("%d svg elements, not one" % dom.tags.get("svg", 0))
        for tag in ("script", "img", "iframe", "object", "embed", "link"):
            if dom.tags.get(tag):
                failures.append("the page holds a <%s> element" % tag)
        for name in HOSTILE_NAMES:
            if not any(cell.startswith(name) for cell in dom.cells):
                failures.append("the name %r is not shown as text" % name)
        if dom.tables != ["totals", "files", "missed", "callers", "days"]:
            failures.append("the tables are %r" % dom.tables)
        if "not found" not in dom.cells:
            failures.append("the names asked for and not got are not shown")

        # One day is drawn as a bar, not as a block the chart's width.
        one_day = os.path.join(scratch, "today.html")
        write_page(bin_dir, base, one_day, "--days", "1")
        with open(one_day, encoding="utf-8") as f:
            if "/srv/files/" not in f.read():
                failures.append("the page of one day shows no file's path: --names is not tried")
        write_page(bin_dir, base, one_day, "--days", "1", "--names")
        dom_text, console = load(browser, one_day, scratch)
        if console:
            failures.append("the page of one day put messages on the console:\n" + "\n".join(console))
        one = Dom()
        one.feed(dom_text)
        if one.bars != {"files": 1, "kb": 1} or max(one.bar_widths) > 48:
            failures.append("one day drawn as bars %r of widths %r" % (one.bars, one.bar_widths))
        if any(cell.startswith("/") for cell in one.cells):
            failures.append("--names left a path on the page: %r" % one.cells)

        # The check sees what it must: a script planted in the page.
        planted = os.path.join(scratch, "planted.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(planted, "w", encoding="utf-8") as f:
            f.write(text.replace("<h1>", "<script>document.title='x'</script><h1>", 1))
        _, console = load(browser, planted, scratch)
        if not console:
            failures.append("a planted script left no message on the console: the check is blind")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
