"""The documents' lines that check a download, run in a folder that holds a release."""

import subprocess

from documents import Failed, kind_of, command_lines, say


def check_download(folder):
    lines = [line for line in command_lines() if kind_of(line) == "download"]
    if not lines:
        raise Failed("no document says how to check a download")
    for line in lines:
        done = subprocess.run(["bash", "-c", line], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        if done.returncode != 0:
            raise Failed("%s: status %d\n%s%s" % (line, done.returncode, done.stdout, done.stderr))
        say("ok: " + line)
