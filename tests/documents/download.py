"""The README's lines that check a download, run in a folder that holds a release."""

import subprocess

from readme import Failed, kind_of, readme_lines, say


def check_download(folder):
    lines = [line for line in readme_lines() if kind_of(line) == "download"]
    if not lines:
        raise Failed("the README says no way to check a download")
    for line in lines:
        done = subprocess.run(["bash", "-c", line], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        if done.returncode != 0:
            raise Failed("%s: status %d\n%s%s" % (line, done.returncode, done.stdout, done.stderr))
        say("ok: " + line)
