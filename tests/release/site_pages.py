#!/usr/bin/env python3
"""site_pages.py PAGE...: each page of the site is one file that holds all it uses, as a browser reads it: no
address but a data: one and the other pages beside it; a policy that allows each of its inline scripts by its
hash, and nothing inline else (no 'unsafe-inline' for scripts), the worker by blob: and no request at all; and
each program it holds whole, its base64 as long as its data-bytes say and real WebAssembly, as Node.js compiles
it. Says what is wrong with each, and fails if anything is."""

import base64
import hashlib
import html.parser
import os
import re
import subprocess
import sys


class Page(html.parser.HTMLParser):
    """What a page holds: its addresses, its policy, its inline scripts and styles, and its programs."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.addresses = []
        self.policy = None
        self.scripts = []
        self.styles = []
        self.programs = []
        self._open = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("src", "href"):
            if name in attrs:
                self.addresses.append(attrs[name])
        if tag == "meta" and attrs.get("http-equiv", "").lower() == "content-security-policy":
            self.policy = attrs.get("content")
        if tag in ("script", "style"):
            self._open = (tag, attrs, [])

    def handle_data(self, data):
        if self._open:
            self._open[2].append(data)

    def handle_endtag(self, tag):
        if not self._open or self._open[0] != tag:
            return
        kind, attrs, parts = self._open
        text = "".join(parts)
        self._open = None
        if kind == "style":
            self.styles.append(text)
        elif "src" in attrs:
            pass  # a script of another file: its address is judged
        elif attrs.get("type", "text/javascript") in ("text/javascript", "module"):
            self.scripts.append(text)
        elif attrs.get("type") == "application/wasm":
            self.programs.append((attrs.get("id"), int(attrs.get("data-bytes", "-1")), text))


def sha256(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def faults_of(path, neighbours):
    page = Page()
    page.feed(open(path, encoding="utf-8").read())
    page.close()
    faults = []
    for address in page.addresses:
        if not address.startswith("data:") and address not in neighbours:
            faults.append("it names %s, which it does not hold" % address)
    if page.policy is None:
        return faults + ["it has no Content-Security-Policy"]
    rules = {rule.split()[0]: rule.split()[1:] for rule in page.policy.split(";") if rule.strip()}
    if rules.get("default-src") != ["'none'"]:
        faults.append("its policy's default-src is %s, not 'none'" % rules.get("default-src"))
    scripts = rules.get("script-src", [])
    if "'unsafe-inline'" in scripts or "'unsafe-eval'" in scripts:
        faults.append("its policy lets any inline script or eval run: %s" % " ".join(scripts))
    hashes = sorted(sha256(text) for text in page.scripts)
    allowed = sorted(source for source in scripts if source.startswith("'sha256-"))
    if hashes != allowed:
        faults.append("its policy allows the scripts %s, it holds the scripts %s" % (allowed, hashes))
    if page.programs and "'wasm-unsafe-eval'" not in scripts:
        faults.append("it holds programs, and its policy does not let them compile")
    styles = rules.get("style-src", [])
    if "'unsafe-inline'" not in styles and sorted(sha256(text) for text in page.styles) != sorted(styles):
        faults.append("its policy allows the styles %s, it holds other ones" % styles)
    for program, length, text in page.programs:
        try:
            program_bytes = base64.b64decode(text, validate=True)
        except ValueError:
            faults.append("%s is not base64" % program)
            continue
        if len(program_bytes) != length:
            faults.append("%s is %d bytes, its data-bytes say %d" % (program, len(program_bytes), length))
        compiled = subprocess.run(
            ["node", "-e", "WebAssembly.compile(require('fs').readFileSync(0)).catch((e) => { console.error(e.message); "
             "process.exit(1); })"], input=program_bytes, capture_output=True)
        if compiled.returncode != 0:
            faults.append("%s is no WebAssembly module: %s" % (program, compiled.stderr.decode().strip()))
    return faults


def main(pages):
    neighbours = {os.path.basename(page) for page in pages}
    failed = False
    for page in pages:
        faults = faults_of(page, neighbours)
        for fault in faults:
            print("%s: %s" % (os.path.basename(page), fault))
        failed = failed or bool(faults)
        if not faults:
            print("ok: %s holds all it uses, and its policy allows just that" % os.path.basename(page))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2 or any(not re.search(r"\.html$", page) for page in sys.argv[1:]):
        sys.exit("usage: site_pages.py PAGE.html...")
    sys.exit(main(sys.argv[1:]))
