#!/usr/bin/env python3
"""The commands of every document's code blocks (the README's and the guides'), run as a user types them.

  commands.py list           the commands that build or run something, one a line (a command of no
                             known kind in any document fails the list, saying where it is)
  commands.py check COMMAND  runs one of them as a user would, and checks what it does
  commands.py packages       the package lines: this system's names are real packages; and the CPUs
                             and presets the documents name are those of CMakePresets.json
  commands.py missing        what make says when a tool or library is missing
  commands.py download DIR   the lines that check a download, in DIR (a release)

`make run`, `make view` and `make install` are driven here, on a
pseudo-terminal where a user would have one (tests/programs/on_terminal.cpp,
the terminal tests' harness); every other command runs as it stands and must
succeed. Each job is a module of its own: the documents' lines
(documents.py), towertime's output (tests/towertime_output.py), the packages
and presets (packages.py), the missing tools (missing_tools.py) and the
downloads (download.py).
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from missing_tools import check_missing
from documents import (PATIENCE, ROOT, Failed, build_commands, check_towertime_output, kind_of, make_environment,
                    make_target, preset_folder, command_lines, run_without_terminal, say)
from download import check_download
from packages import check_packages, check_presets


def on_terminal_driver():
    """The release build's on_terminal (tests/programs/on_terminal.cpp), built first if it is not there."""
    folder = preset_folder("release")
    driver = os.path.join(ROOT, folder, "tests", "programs", "on_terminal")
    if not os.access(driver, os.X_OK):
        env = make_environment()
        for step in (["cmake", "--preset", "release"], ["cmake", "--build", "--preset", "release", "--target", "on_terminal"]):
            done = subprocess.run(step, cwd=ROOT, env=env, capture_output=True, text=True)
            if done.returncode != 0:
                raise Failed("the terminal driver cannot be built: %s\n%s" % (" ".join(step), done.stdout + done.stderr))
    return driver


def on_terminal(steps, command):
    """The command run by bash on a new pseudo-terminal, taking on_terminal's steps: (what the terminal showed,
    with LF line ends; what on_terminal said of the status and the mode)."""
    done = subprocess.run([on_terminal_driver()] + steps + ["--", "bash", "-c", command], cwd=ROOT,
                          capture_output=True, timeout=PATIENCE)
    shown = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    said = done.stderr.decode("utf-8", "replace")
    if done.returncode != 0:
        raise Failed("%s on a terminal: %s\nit showed:\n%s" % (command, said, shown[-3000:]))
    return shown, said


def testdata_frame(moves):
    """towerview's frame after `moves` moves, as its testdata keeps it."""
    with open(os.path.join(ROOT, "towerview", "testdata", "frame_%d.txt" % moves), encoding="utf-8") as frame:
        return frame.read()


# ---------------------------------------------------------------------------
# The commands driven here

def check_run(command):
    status, out, err = run_without_terminal(command + " </dev/null")
    if status != 0:
        raise Failed("%s </dev/null: status %d\n%s" % (command, status, err[-3000:]))
    if check_towertime_output(out, command + " </dev/null"):
        raise Failed("%s </dev/null printed more than towertime's lines:\n%s" % (command, out[:3000]))
    say("ok: %s </dev/null: towertime's lines, status 0" % command)

    shown, said = on_terminal(["--until", "yk", "7", "--raw", "--type", "k", "--end"], command)
    if "status: exit 0" not in said:
        raise Failed("%s on a terminal did not end with status 0: %s\n%s" % (command, said, shown[-3000:]))
    check_towertime_output(shown, command + " on a terminal")
    if "mode: kept" not in said:
        raise Failed("%s left the terminal in another mode" % command)
    say("ok: %s on a terminal: the report, then one key ended it with status 0, the mode as before" % command)


def check_view(command):
    frames = [testdata_frame(0), testdata_frame(1)]
    shown, said = on_terminal(["--until", "steps: ", "3", "--type", "\x03", "--end"], command)
    first = shown.find(frames[0])
    if first < 0 or not shown[first:].startswith(frames[0] + frames[1]):
        raise Failed("the first frames are not as expected:\n" + shown[max(first, 0):][:3000])
    # make passes SIGINT on: the command ends by it, or says it was interrupted.
    if not re.search(r"^status: (signal 2|exit 2|exit 130)$", said, re.MULTILINE):
        raise Failed("%s did not end at Ctrl+C: %s" % (command, said))
    if "mode: kept" not in said:
        raise Failed("%s left the terminal in another mode" % command)
    say("ok: %s: the first frames exact, then Ctrl+C ended it" % command)


def check_serve(command):
    """The documents' server of the site, as a user starts it after make web (the line before it): the pages come,
    each whole, and then it is stopped."""
    say("$ make web")
    if subprocess.run(["make", "web"], cwd=ROOT, env=make_environment(), stdin=subprocess.DEVNULL).returncode != 0:
        raise Failed("make web, which %s serves, failed" % command)
    server = subprocess.Popen(["bash", "-c", command], cwd=ROOT, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, start_new_session=True)
    try:
        # http.server's port: the number the command gives, else its own 8000.
        given = re.search(r"\s(\d+)\s*$", command)
        port = given.group(1) if given else "8000"
        deadline = time.monotonic() + 60
        for name in ("index.html", "towertime.html", "towerview.html", "bench.html"):
            while True:
                try:
                    with urllib.request.urlopen("http://localhost:%s/%s" % (port, name), timeout=5) as answer:
                        if answer.status != 200 or not answer.read().rstrip().endswith(b"</html>"):
                            raise Failed("%s: %s came empty or cut short" % (command, name))
                    break
                except OSError as why:
                    if server.poll() is not None:
                        raise Failed("%s ended: %s" % (command, server.stdout.read().decode(errors="replace")))
                    if time.monotonic() > deadline:
                        raise Failed("%s did not serve %s: %s" % (command, name, why)) from None
                    time.sleep(0.1)
        say("ok: %s serves the site's pages" % command)
    finally:
        os.killpg(server.pid, signal.SIGTERM)
        server.wait()


def files_under(folder):
    found = []
    for where, _, names in os.walk(folder):
        found.extend(os.path.join(where, name) for name in names)
    return sorted(found)


def check_install(command):
    undo = [line for line in command_lines() if line.startswith("make uninstall")]
    if not undo:
        raise Failed("the documents say how to install but not how to undo it")
    home = tempfile.mkdtemp(prefix="towers-home-")
    try:
        env = dict(os.environ, HOME=home)
        status, _, err = run_without_terminal(command, env)
        if status != 0:
            raise Failed("%s: status %d\n%s" % (command, status, err[-3000:]))
        installed = files_under(home)
        say("%s installed: %s" % (command, " ".join(os.path.relpath(f, home) for f in installed)))
        prefix = os.path.join(home, ".local")
        expected = [os.path.join(prefix, p) for p in (
            "bin/towertime", "bin/towerview", "share/man/man1/towertime.1", "share/man/man1/towerview.1")]
        if installed != sorted(expected):
            raise Failed("installed %s, not %s" % (installed, sorted(expected)))
        # As a user runs them: from the PATH, where man finds their pages too.
        env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env["PATH"]
        env.pop("MANPATH", None)
        status, out, err = run_without_terminal("towertime", env)
        if status != 0:
            raise Failed("the installed towertime: status %d\n%s" % (status, err))
        if check_towertime_output(out, "the installed towertime"):
            raise Failed("the installed towertime printed more than its lines:\n" + out[:3000])
        with subprocess.Popen(["towerview"], env=env, stdout=subprocess.PIPE, text=True,
                              start_new_session=True) as view:
            first_frame = "".join(view.stdout.readline() for _ in range(20))
            view.kill()
        if first_frame != testdata_frame(0):
            raise Failed("the installed towerview began with:\n" + first_frame)
        for program in ("towertime", "towerview"):
            status, page, _ = run_without_terminal("man -w " + program, env)
            if page.strip() != os.path.join(prefix, "share/man/man1", program + ".1"):
                raise Failed("man -w %s found %r" % (program, page.strip()))
            status, shown, _ = run_without_terminal("MANWIDTH=80 man %s | col -b" % program, env)
            if not re.search(r"^NAME\n\s+%s\s+-\s" % program, shown, re.MULTILINE):
                raise Failed("man %s shows:\n%s" % (program, shown[:1000]))
        say("ok: %s: both programs run from the PATH, and man shows both pages" % command)
        for line in undo:
            status, out, err = run_without_terminal(line, dict(os.environ, HOME=home))
            if status != 0:
                raise Failed("%s: status %d\n%s" % (line, status, err[-3000:]))
            left = files_under(home)
            if left:
                raise Failed("%s left behind: %s" % (line, " ".join(left)))
            say("ok: %s removed every file that %s installed" % (line, command))
    finally:
        shutil.rmtree(home, ignore_errors=True)


DRIVERS = {"run": check_run, "view": check_view, "install": check_install}


def check(command):
    if kind_of(command) == "serve":
        check_serve(command)
        return
    driver = DRIVERS.get(make_target(command)) if kind_of(command) == "make" else None
    if driver:
        driver(command)
        return
    say("$ " + command)
    done = subprocess.run(["bash", "-c", command], cwd=ROOT, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Failed("%s: status %d" % (command, done.returncode))


def main(arguments):
    try:
        if arguments == ["list"]:
            print("\n".join(build_commands()))
        elif len(arguments) == 2 and arguments[0] == "check":
            check(arguments[1])
        elif arguments == ["packages"]:
            check_packages()
            check_presets()
        elif arguments == ["missing"]:
            check_missing()
        elif len(arguments) == 2 and arguments[0] == "download":
            check_download(arguments[1])
        else:
            sys.stderr.write(__doc__)
            return 2
    except (Failed, subprocess.SubprocessError, OSError) as failure:
        print("FAILED: %s" % failure, flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
