#!/usr/bin/env python3
"""What towertime prints, checked to the byte: the one checker of its output.

  towertime_output.py < OUTPUT   exit status 0 when OUTPUT is exactly towertime's
                                 output (LF line ends), else 1 and why

The 68 progress lines, Ende! and the result line are fixed but for the
seconds; the fifteen report lines are computed here from those seconds,
independently of the program's own code: doubles are Python's floats, and
"%18.3f" rounds as C's printf does.
"""

import re
import sys

DISK_ROWS = (8, 16, 24, 32, 48, 56, 64)
PROGRESS = "".join("steps: %d\n" % (k * 1000000) for k in range(68)) + "Ende!\n"
RESULT = re.compile(r"Scheiben: 26   steps: 67108863   Dauer: (-?\d+\.\d{3})000 Sekunden\n")
# The lines of the whole output: the progress lines, Ende!, the result line and the report.
LINES = PROGRESS.count("\n") + 1 + 2 * len(DISK_ROWS) + 1


class Wrong(Exception):
    pass


def expected_report(seconds):
    lines = []
    for disks in DISK_ROWS:
        t = seconds * 2.0 ** (disks - 26)
        lines.append("Dauer %2d Sch.: %18.3fs - %18.3fm %18.3fh\n" % (disks, t, t * (1 / 60), t * (1 / 3600)))
    lines.append("\n")
    for disks in DISK_ROWS:
        t = seconds * 2.0 ** (disks - 26)
        lines.append("Dauer %2d Sch.: %18.3fd - %18.3fy %18.3fyk\n"
                     % (disks, t * (1 / 86400), t * (1 / 31556736), t * (1 / 31556736000)))
    return "".join(lines)


def check(text):
    """text ends with towertime's LINES lines, exact; returns what came before them (raises Wrong)."""
    start = text.rfind(PROGRESS)
    if start < 0:
        raise Wrong("no 68 progress lines and Ende! in:\n" + text[-3000:])
    result = RESULT.match(text, start + len(PROGRESS))
    if not result:
        raise Wrong("no result line after Ende!:\n" + text[start + len(PROGRESS):][:300])
    milliseconds = int(result.group(1).replace(".", "").replace("-", ""))
    seconds = (-milliseconds if result.group(1).startswith("-") else milliseconds) * 0.001
    expected = PROGRESS + result.group(0) + expected_report(seconds)
    if text[start:] != expected:
        raise Wrong("towertime printed:\n%s\ninstead of:\n%s" % (text[start:], expected))
    return text[:start]


def main():
    text = sys.stdin.buffer.read().decode("utf-8", "replace")
    try:
        before = check(text)
        if before:
            raise Wrong("something before towertime's output:\n" + before[-1000:])
    except Wrong as wrong:
        print(wrong)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
