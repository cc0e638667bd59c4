#!/usr/bin/env python3
"""The documents say what the code does, to the digit.

  facts.py [ROOT]   checks the documents under ROOT (the project's folder by default)

- Every example of towertime's output in a document (a block of a Markdown file, an .EX block of a manual
  page, an indented block of a text file; "..." stands for lines left out) is what towertime_output.py, the
  one checker of that output, expects for the seconds that the example's result line shows.
- Every frame of towerview's is the frame that towerview's tests hold the program to (towerview/testdata).
- Every count of towertime's lines (`towertime | wc -l` prints N) is the checker's.
- Every speed goal (towertime "at most N times" a peer, "more than N times", "N times its time") is one that
  bench/peers.cmake sets.
- Every list of the browsers, in parentheses after "browser" or "browsers" and naming one of them, names
  each browser that web/test/browsers.mjs lists, and no other.
- Every figure of the programs that the code sets, wherever a document says it: the progress interval (a
  progress line "every N moves", a call "per million moves"; towertime/towertime.h), towerview's frame
  delay ("every half second", "half a second"; towerview/towerview.h), the warm-up's moves ("a warm-up of
  the timed tower's first N moves"; towertime/towertime.h) and each program's disks ("towertime solves a
  N-disk tower", "towerview animates an N-disk tower": towertime/towertime.h, towerview/towerview.h).
- The packages' description (cmake/linux-packages.cmake) is held to the figures as a document is.
- The architecture guide (docs/architecture.md) names every folder of the tree, as `FOLDER/`.
Exit status 1, saying where and what, when one is wrong, or when no document says any of them.
"""

import functools
import glob
import os
import re
import sys

from documents import ROOT, in_the_project, the_projects, towertime_output

# The lines that only towertime prints, and the line that only towerview's frames have.
TOWERTIME_LINE = re.compile(r"^(steps: \d+|Ende!|Scheiben: .*|Dauer [ \d]\d Sch\.: .*)$")
TOWERVIEW_STATUS = re.compile(r"^steps: (\d+) {6}start: \d$")
LINE_COUNT = re.compile(r"wc -l`?\s+(?:counts|prints)\s+(\d+)")
GOAL = re.compile(r"(?:at most|more than) (\d+\.\d+) times|(\d+\.\d+) times its (?:time|instructions)")
LEFT_OUT = "..."


class Wrong(Exception):
    pass


def documents(root):
    """The documents: every Markdown file, manual page and text file for users, outside builds."""
    found = []
    for pattern in ("**/*.md", "*/*.1.in", "packaging/**/*.txt", "web/*.html"):
        found += glob.glob(os.path.join(root, pattern), recursive=True)
    return sorted(path for path in set(found)
                  if in_the_project(path, root) and "licenses" not in path and "NOTICES" not in path)


def manual_text(line):
    """A line of an .EX block as the manual shows it; a roff escape that this does not know is refused."""
    known = {"-": "-", "&": "", "e": "\\"}

    def shown(escape):
        if escape.group(1) not in known:
            raise Wrong("a roff escape this check does not know: " + line)
        return known[escape.group(1)]

    return re.sub(r"\\(.)", shown, line)


def blocks_of(path):
    """The blocks of a document that may show output: (first line number, lines)."""
    lines = open(path, encoding="utf-8").read().split("\n")
    blocks = []
    if path.endswith(".md"):
        at = 0
        while at < len(lines):
            if lines[at].startswith("```"):
                info = lines[at][3:].strip()
                end = at + 1
                while end < len(lines) and not lines[end].startswith("```"):
                    end += 1
                if info in ("", "text"):
                    blocks.append((at + 2, lines[at + 1:end]))
                at = end + 1
            else:
                at += 1
    elif path.endswith(".1.in"):
        for at, line in enumerate(lines):
            if line == ".EX":
                end = lines.index(".EE", at)
                shown = [manual_text(each) for each in lines[at + 1:end] if not each.startswith(".")]
                blocks.append((at + 2, [each for each in shown if not each.startswith("$ ")]))
    else:
        at = 0
        while at < len(lines):
            if lines[at].startswith("    "):
                end = at
                while end < len(lines) and (lines[end].startswith("    ") or lines[end] == ""):
                    end += 1
                blocks.append((at + 1, [each[4:] for each in lines[at:end]]))
                at = end
            else:
                at += 1
    return blocks


def spans_in(example, expected, strip=False):
    """Whether `example` is `expected` with runs of lines left out where it says "...": each part a run of
    lines of `expected`, one after another, and the parts in order."""
    parts = [[]]
    for line in example:
        if line == LEFT_OUT:
            parts.append([])
        else:
            parts[-1].append(line.rstrip() if strip else line)
    wanted = [line.rstrip() if strip else line for line in expected]
    at = 0
    for number, part in enumerate(parts):
        if not part:
            continue
        found = next((start for start in range(at, len(wanted) - len(part) + 1)
                      if wanted[start:start + len(part)] == part), None)
        if found is None or (number > 0 and found == at and parts[number - 1]):
            return False
        at = found + len(part)
    return True


def check_towertime(lines):
    results = [line for line in lines if line.startswith("Scheiben: ")]
    if len(results) > 1:
        raise Wrong("more than one result line")
    if not results:
        expected = towertime_output.PROGRESS.split("\n")
    else:
        shown = towertime_output.RESULT.match(results[0] + "\n")
        if not shown or shown.end() != len(results[0]) + 1:
            raise Wrong("towertime prints no such result line: " + results[0])
        milliseconds = int(shown.group(1).replace(".", "").replace("-", ""))
        seconds = (-milliseconds if shown.group(1).startswith("-") else milliseconds) * 0.001
        expected = (towertime_output.PROGRESS + results[0] + "\n" + towertime_output.expected_report(seconds)).split("\n")
    while lines and lines[-1] == "":
        lines = lines[:-1]
    if not spans_in(lines, expected):
        raise Wrong("towertime prints, for these seconds:\n" + "\n".join(expected))


def check_towerview(lines):
    status = [TOWERVIEW_STATUS.match(line) for line in lines if TOWERVIEW_STATUS.match(line)]
    if len(status) != 1:
        raise Wrong("a frame of towerview's has one status line")
    moves = status[0].group(1)
    frame = os.path.join(ROOT, "towerview", "testdata", "frame_%s.txt" % moves)
    if not os.path.exists(frame):
        raise Wrong("towerview's tests hold no frame after %s moves to check this one against" % moves)
    expected = open(frame, encoding="latin-1").read().split("\n")
    while lines and lines[-1] == "":
        lines = lines[:-1]
    # A terminal shows no blanks at a line's end, and a manual page keeps none.
    if not spans_in(lines, expected, strip=True):
        raise Wrong("towerview prints after %s moves:\n%s" % (moves, "\n".join(expected)))


@functools.lru_cache(maxsize=None)
def goals():
    """The speed goals that bench/peers.cmake sets, as they are written there."""
    peers = open(os.path.join(ROOT, "bench", "peers.cmake"), encoding="utf-8").read()
    return set(re.findall(r"^set\(TOWERS_GOAL_[A-Z]+_\w+ (\d+\.\d+)\)$", peers, re.MULTILINE))


@functools.lru_cache(maxsize=None)
def code_figure(path, name):
    """The value of `inline constexpr ... NAME = N;` in the project's file `path`."""
    text = open(os.path.join(ROOT, path), encoding="utf-8").read()
    found = re.search(r"constexpr [\w:]+ %s = (\d+);" % name, text)
    if not found:
        raise Wrong("%s sets no %s, which the documents say" % (path, name))
    return int(found.group(1))


# The ways the documents say a figure: a phrase, what it says the figure is (a number, or the number that a
# group of it spells out), and the figure in the code.
NUMBER_WORDS = {"million": 1000000, "half a second": 500, "half second": 500, "half-second": 500}
FIGURES = (
    (re.compile(r"(?:progress )?line every (\d+|million) moves"), ("towertime/towertime.h", "progress_interval")),
    (re.compile(r"\bper (million) moves"), ("towertime/towertime.h", "progress_interval")),
    (re.compile(r"\b(half a second|half second|half-second)\b"), ("towerview/towerview.h", "frame_delay_ms")),
    (re.compile(r"warm-up of (?:the timed tower's first )?(\d+) moves"), ("towertime/towertime.h", "warm_up_moves")),
    # A program named, and its tower's disks further on in the sentence.
    (re.compile(r"\btowertime\b[^.]{0,60}?\b(\d+)-disk\b"), ("towertime/towertime.h", "benchmark_disks")),
    (re.compile(r"\btowerview\b[^.]{0,60}?\b(\d+)-disk\b"), ("towerview/towerview.h", "view_disks")),
)


def check_code_figures(text):
    """Each figure that the code sets, as the text says it; how many there were."""
    said = 0
    for phrase, (path, name) in FIGURES:
        for found in phrase.finditer(text):
            words = next(group for group in found.groups() if group)
            value = NUMBER_WORDS[words] if words in NUMBER_WORDS else int(words)
            figure = code_figure(path, name)
            if value != figure:
                raise Wrong("says %r: %d, where %s sets %s = %d" % (found.group(0), value, path, name, figure))
            said += 1
    return said


@functools.lru_cache(maxsize=None)
def browsers():
    """The browsers that web/test/browsers.mjs lists, by the names that the documents give them."""
    listed = open(os.path.join(ROOT, "web", "test", "browsers.mjs"), encoding="utf-8").read()
    return set(re.findall(r"shown: '([^']+)'", listed))


def check_browsers(text):
    """Each list of the browsers that says it is all of them; how many there were."""
    known = browsers()
    lists = 0
    for listed in re.findall(r"\bbrowsers? \(([^)]*)\)", text):
        # Each item of the list that begins with a name: "headless Chromium", "WebKit's".
        named = set()
        for item in re.split(r",\s*|\s+and\s+", listed):
            words = [word for word in item.split() if word != "headless"]
            if words and words[0][0].isupper():
                named.add(re.sub(r"'s$", "", words[0]))
        # A list of other things (the devices a browser runs on) names none of them.
        if not named & known:
            continue
        if named != known:
            raise Wrong("lists the browsers as %s; web/test/browsers.mjs has %s"
                        % (", ".join(sorted(named)), ", ".join(sorted(known))))
        lists += 1
    return lists


def check_figures(path):
    """Each count of towertime's lines, as `wc -l` gives it, and each speed goal; how many there were."""
    text = " ".join(re.sub(r"^\.[A-Z]+ ", "", line) for line in open(path, encoding="utf-8").read().split("\n"))
    return check_text(text)


def package_description(root):
    """The packages' description, as cmake/linux-packages.cmake sets it."""
    listing = open(os.path.join(root, "cmake", "linux-packages.cmake"), encoding="utf-8").read()
    found = re.search(r'^set\(CPACK_PACKAGE_DESCRIPTION "([^"]*)"\)', listing, re.MULTILINE)
    if not found:
        raise Wrong("sets no CPACK_PACKAGE_DESCRIPTION")
    return found.group(1)


def check_text(text):
    """check_figures on a text of one line or many."""
    text = re.sub(r"\s+", " ", text)
    lines = towertime_output.LINES
    said = 0
    for count in LINE_COUNT.findall(text):
        if int(count) != lines:
            raise Wrong("says that towertime's output is %s lines; it is %d" % (count, lines))
        said += 1
    known = goals()
    for found in GOAL.findall(text):
        goal = found[0] or found[1]
        if goal not in known:
            raise Wrong("names a goal of %s, which bench/peers.cmake does not set (it sets %s)"
                        % (goal, ", ".join(sorted(known))))
        said += 1
    return said + check_browsers(text) + check_code_figures(text)


def folders(root):
    """Every folder of the tree that holds the project's files: none of a build, the release, npm's or Python's."""
    found = []
    for where, names, _ in os.walk(root):
        names[:] = sorted(name for name in names if the_projects(name))
        found += [os.path.relpath(os.path.join(where, name), root) for name in names]
    return found


def check_architecture(root):
    """The folders that the architecture guide does not name."""
    guide = os.path.join(root, "docs", "architecture.md")
    if not os.path.exists(guide):
        raise Wrong("there is no architecture guide, docs/architecture.md")
    text = open(guide, encoding="utf-8").read()
    unnamed = [folder for folder in folders(root) if "`%s/`" % folder.replace(os.sep, "/") not in text]
    if unnamed:
        raise Wrong("does not name the folders %s" % ", ".join(unnamed))
    return 1


def main(root):
    faults = []
    examples = 0
    try:
        examples += check_architecture(root)
    except Wrong as wrong:
        faults.append("docs/architecture.md: %s" % wrong)
    try:
        examples += check_text(package_description(root))
    except Wrong as wrong:
        faults.append("cmake/linux-packages.cmake: the packages' description %s" % wrong)
    for path in documents(root):
        name = os.path.relpath(path, root)
        try:
            examples += check_figures(path)
            for line, block in blocks_of(path):
                try:
                    if any(line.startswith("tops ") for line in block):
                        check_towerview(block)
                    elif any(TOWERTIME_LINE.match(line) for line in block):
                        check_towertime(block)
                    else:
                        continue
                    examples += 1
                except Wrong as wrong:
                    faults.append("%s:%d: %s" % (name, line, wrong))
        except Wrong as wrong:
            faults.append("%s: %s" % (name, wrong))
    for fault in faults:
        print(fault)
    if not faults and examples == 0:
        print("no document shows the programs' output or says a figure of theirs: nothing was checked")
        return 1
    if not faults:
        print("ok: %d examples and figures of the programs in the documents, each as the code has it" % examples)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else ROOT))
