#!/usr/bin/env python3
"""The commands of the README's code blocks, run as a user types them.

  readme_commands.py list           the commands that build or run something, one a line
  readme_commands.py check COMMAND  runs one of them as a user would, and checks what it does
  readme_commands.py packages       the package lines: this system's names are real packages; and the
                                    CPUs and presets the README names are those of CMakePresets.json
  readme_commands.py missing        what make says when a tool or library is missing
  readme_commands.py download DIR   the lines that check a download, in DIR (a release)

Every line of a ```sh block is one of these kinds; a line of no known kind
fails `list`, so that no command in the README goes unchecked. `make run`,
`make view` and `make install` are driven here, on a pseudo-terminal where
a user would have one; every other command runs as it stands and must
succeed. What towertime prints is checked against a report computed here,
independently of the program's own code.
"""

import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(ROOT, "README.md")
PATIENCE = 600  # seconds: a first build included; only a guard against hanging


class Failed(Exception):
    pass


def readme_lines():
    """Each command line of the README's ```sh blocks, comments dropped, in order, once."""
    lines, in_block = [], False
    with open(README, encoding="utf-8") as readme:
        for line in readme:
            line = line.rstrip("\n")
            if line.startswith("```"):
                in_block = line == "```sh"
                continue
            if not in_block:
                continue
            command = re.sub(r"(^|\s+)#.*$", "", line).strip()
            if command and command not in lines:
                lines.append(command)
    return lines


OTHER_SYSTEMS = ("sudo dnf ", "sudo pacman ", "brew ")


def kind_of(command):
    if command.startswith("make "):
        return "make"
    if command.startswith("sudo apt install "):
        return "apt"
    if command.startswith(OTHER_SYSTEMS):
        return "other system"
    if command.split()[0] in ("gpg", "sha256sum"):
        return "download"
    return None


def make_target(command):
    return command.split()[1]


def build_commands():
    """The make commands, but for those that another one's check runs too."""
    lines = readme_lines()
    unknown = [line for line in lines if kind_of(line) is None]
    if unknown:
        raise Failed("the README has commands that nothing here checks: " + "; ".join(unknown))
    return [line for line in lines if kind_of(line) == "make" and make_target(line) != "uninstall"]


# ---------------------------------------------------------------------------
# What towertime prints, computed here: doubles are Python's floats, and
# "%18.3f" rounds as C's printf does.

DISK_ROWS = (8, 16, 24, 32, 48, 56, 64)
RESULT = re.compile(r"Scheiben: 26   steps: 67108863   Dauer: (-?\d+\.\d{3})000 Sekunden\n")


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


def check_towertime_output(text):
    """text ends with towertime's 85 lines, exact; returns what came before them."""
    progress = "".join("steps: %d\n" % (k * 1000000) for k in range(68)) + "Ende!\n"
    start = text.rfind(progress)
    if start < 0:
        raise Failed("no 68 progress lines and Ende! in:\n" + text[-3000:])
    result = RESULT.match(text, start + len(progress))
    if not result:
        raise Failed("no result line after Ende!:\n" + text[start + len(progress):][:300])
    milliseconds = int(result.group(1).replace(".", "").replace("-", ""))
    seconds = (-milliseconds if result.group(1).startswith("-") else milliseconds) * 0.001
    expected = progress + result.group(0) + expected_report(seconds)
    if text[start:] != expected:
        raise Failed("towertime printed:\n%s\ninstead of:\n%s" % (text[start:], expected))
    return text[:start]


# ---------------------------------------------------------------------------
# Running a command as a user does: bash, in the project's folder.

def run_without_terminal(command, env=None):
    """No controlling terminal and nothing on standard input, as in CI; (status, stdout, stderr)."""
    done = subprocess.run(["bash", "-c", command], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, start_new_session=True, timeout=PATIENCE)
    return done.returncode, done.stdout, done.stderr


class OnTerminal:
    """A command on a new pseudo-terminal: its controlling terminal and standard streams."""

    def __init__(self, command, env=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, b"\x32\x00\x64\x00\x00\x00\x00\x00")  # 50 x 100
        self.mode = termios.tcgetattr(self.slave)
        self.output = b""
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                os.closerange(3, 1024)
                os.chdir(ROOT)
                os.execvpe("bash", ["bash", "-c", command], env if env is not None else os.environ)
            finally:
                os._exit(127)

    def text(self):
        return self.output.decode("utf-8", "replace").replace("\r\n", "\n")

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def read_until(self, predicate, what):
        deadline = time.monotonic() + PATIENCE
        while not predicate(self.text()):
            if time.monotonic() > deadline:
                raise Failed("no %s on the terminal; it shows:\n%s" % (what, self.text()[-3000:]))
            self.read_some(0.1)

    def is_raw(self):
        lflag = termios.tcgetattr(self.slave)[3]
        return not lflag & (termios.ICANON | termios.ISIG)

    def wait_until_raw(self):
        deadline = time.monotonic() + PATIENCE
        while not self.is_raw():
            if time.monotonic() > deadline:
                raise Failed("the terminal never went raw for the key wait")
            self.read_some(0.01)

    def type(self, keys):
        os.write(self.master, keys)

    def wait(self):
        """The command's wait status, once it has ended (and what it showed meanwhile)."""
        deadline = time.monotonic() + PATIENCE
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                os.killpg(self.pid, signal.SIGKILL)
                raise Failed("the command did not end; the terminal shows:\n" + self.text()[-3000:])
            self.read_some(0.01)
        self.pid = None
        self.read_some(0.2)
        return status

    def check_mode_kept(self, command):
        if termios.tcgetattr(self.slave) != self.mode:
            raise Failed("%s left the terminal in another mode" % command)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.pid:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.slave)


def say(message):
    print(message, flush=True)


# ---------------------------------------------------------------------------
# The commands driven here

def check_run(command):
    status, out, err = run_without_terminal(command + " </dev/null")
    if status != 0:
        raise Failed("%s </dev/null: status %d\n%s" % (command, status, err[-3000:]))
    check_towertime_output(out)
    if out.count("\n") != 85:
        raise Failed("%s </dev/null printed %d lines, not 85:\n%s" % (command, out.count("\n"), out[:3000]))
    say("ok: %s </dev/null: the 85 lines, status 0" % command)

    with OnTerminal(command) as terminal:
        terminal.read_until(lambda text: text.count("yk\n") == 7, "report")
        terminal.wait_until_raw()
        terminal.type(b"k")
        status = terminal.wait()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            raise Failed("%s on a terminal ended with status %d:\n%s" % (command, status, terminal.text()[-3000:]))
        check_towertime_output(terminal.text())
        terminal.check_mode_kept(command)
    say("ok: %s on a terminal: the report, then one key ended it with status 0, the mode as before" % command)


def check_view(command):
    frames = [open(os.path.join(ROOT, "towerview", "testdata", name), encoding="utf-8").read()
              for name in ("frame_0.txt", "frame_1.txt")]
    with OnTerminal(command) as terminal:
        terminal.read_until(lambda text: frames[0] in text and text.count("steps: ") >= 3, "three frames")
        shown = terminal.text()
        first = shown.index(frames[0])
        if not shown[first:].startswith(frames[0] + frames[1]):
            raise Failed("the first frames are not as expected:\n" + shown[first:first + 3000])
        terminal.type(b"\x03")  # Ctrl+C
        status = terminal.wait()
        # make passes SIGINT on: the command ends by it, or says it was interrupted.
        interrupted = (os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT) or (
            os.WIFEXITED(status) and os.WEXITSTATUS(status) in (2, 130))
        if not interrupted:
            raise Failed("%s did not end at Ctrl+C: status %d" % (command, status))
        terminal.check_mode_kept(command)
    say("ok: %s: the first frames exact, then Ctrl+C ended it" % command)


def files_under(folder):
    found = []
    for where, _, names in os.walk(folder):
        found.extend(os.path.join(where, name) for name in names)
    return sorted(found)


def check_install(command):
    undo = [line for line in readme_lines() if line.startswith("make uninstall")]
    if not undo:
        raise Failed("the README says how to install but not how to undo it")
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
        check_towertime_output(out)
        with subprocess.Popen(["towerview"], env=env, stdout=subprocess.PIPE, text=True,
                              start_new_session=True) as view:
            first_frame = "".join(view.stdout.readline() for _ in range(20))
            view.kill()
        expected_frame = open(os.path.join(ROOT, "towerview", "testdata", "frame_0.txt"), encoding="utf-8").read()
        if first_frame != expected_frame:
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
    driver = DRIVERS.get(make_target(command)) if kind_of(command) == "make" else None
    if driver:
        driver(command)
        return
    say("$ " + command)
    done = subprocess.run(["bash", "-c", command], cwd=ROOT, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise Failed("%s: status %d" % (command, done.returncode))


# ---------------------------------------------------------------------------
# Packages, missing tools, downloads

def packages_for(name):
    """The Debian packages that bring name, as cmake/debian-packages.txt says."""
    done = subprocess.run([os.path.join(ROOT, "cmake", "package-for.sh"), name], capture_output=True, text=True)
    if done.returncode != 0:
        raise Failed("cmake/debian-packages.txt names no package for " + name)
    return done.stdout.strip()


def check_packages():
    known = subprocess.run([os.path.join(ROOT, "cmake", "package-for.sh"), "--all"], capture_output=True, text=True,
                           check=True).stdout.split()
    for line in readme_lines():
        if kind_of(line) == "apt":
            packages = line.split()[3:]
            for package in packages:
                if package not in known:
                    raise Failed("%s: %s is not in cmake/debian-packages.txt" % (line, package))
                status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True)
                if "install ok installed" not in status.stdout:
                    raise Failed("%s: %s is not a package installed here" % (line, package))
            say("ok: %s: each is a package of cmake/debian-packages.txt, installed here" % line)
        elif kind_of(line) == "other system":
            say("not checked here, another system's: " + line)


def check_presets():
    """The README names every CPU as CMakePresets.json has it: its cross build's test command, its tarball and
    its package; and every preset of its table of builds is one of CMakePresets.json."""
    listed = subprocess.run(["cmake", "--list-presets"], cwd=ROOT, capture_output=True, text=True, check=True).stdout
    presets = re.findall(r'^\s*"([^"]+)"', listed, re.MULTILINE)
    readme = open(README, encoding="utf-8").read()
    wanted = []
    for preset in presets:
        cpu = preset.split("-", 2)[-1]
        # Each whole, in backticks: a name's tail is found in other lines.
        if preset.startswith("cross-"):
            wanted.append("`make test-cross ARCH=%s`" % cpu)
        elif preset.startswith("dist-static-"):
            wanted.append("`towers-X.Y.Z-linux-%s.tar.gz`" % cpu)
        elif preset.startswith("dist-packages-"):
            toolchain = open(os.path.join(ROOT, "cmake", cpu + ".cmake"), encoding="utf-8").read()
            wanted.append("`towers_X.Y.Z_%s.deb`" % re.search(r"set\(TOWERS_DEBIAN_ARCH (\S+)\)", toolchain).group(1))
    missing = [text for text in wanted if text not in readme]
    if missing:
        raise Failed("the README does not name: " + ", ".join(missing))
    builds = readme[readme.find("\n## Systems and CPUs"):]
    builds = builds[:builds.find("\n## ", 1)]
    table = re.findall(r"^\| [^|]+ \| `([^`]+)` \|", builds, re.MULTILINE)
    unknown = [preset for preset in table if preset not in presets]
    if unknown or not table:
        raise Failed("the README's table of builds names presets that CMakePresets.json has not: %s" % unknown)
    say("ok: the README names each CPU's build, tarball and package, and only presets that exist")


def copy_of_the_tree():
    """The project's files as a fresh clone has them, edits included, in a scratch folder."""
    scratch = tempfile.mkdtemp(prefix="towers-clone-")
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT, capture_output=True, check=True).stdout
    subprocess.run(["tar", "--null", "-T", "-", "-cf", "-"], cwd=ROOT, input=files, check=True,
                   stdout=open(os.path.join(scratch, "tree.tar"), "wb"))
    subprocess.run(["tar", "-xf", "tree.tar"], cwd=scratch, check=True)
    os.remove(os.path.join(scratch, "tree.tar"))
    return scratch


def path_without(pattern, scratch):
    """A PATH with every program of the current one but those whose name matches pattern."""
    farm = os.path.join(scratch, "path")
    os.mkdir(farm)
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            target = os.path.join(folder, name)
            if not re.search(pattern, name) and not os.path.lexists(os.path.join(farm, name)) \
                    and os.access(target, os.X_OK) and not os.path.isdir(target):
                os.symlink(target, os.path.join(farm, name))
    return farm


def expect_one_line(where, env, command, message):
    done = subprocess.run(["bash", "-c", command], cwd=where, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, start_new_session=True, timeout=PATIENCE)
    said = done.stdout + done.stderr
    if done.returncode == 0:
        raise Failed("%s succeeded with the tool missing:\n%s" % (command, said[-2000:]))
    if message not in said.splitlines():
        raise Failed("%s did not say %r:\n%s" % (command, message, said[-3000:]))
    if "CMake Error" in said or "Call Stack" in said:
        raise Failed("%s gave CMake's error:\n%s" % (command, said[-3000:]))
    say("ok: %s, with it missing: %s" % (command, message))


def check_missing():
    scratch = copy_of_the_tree()
    try:
        env = dict(os.environ)
        if shutil.which("ninja"):
            env["CMAKE_GENERATOR"] = "Ninja"  # as make would configure it
        # GoogleTest and Google Benchmark hidden: the programs build and run all the same.
        subprocess.run(["cmake", "--preset", "release", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                        "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"], cwd=scratch, env=env,
                       check=True, capture_output=True)
        expect_one_line(scratch, env, "make test",
                        "GoogleTest is not installed, so the tests are not built. Install it with: %s "
                        "(Debian, Ubuntu; README.md says it for other systems)." % packages_for("GoogleTest"))
        expect_one_line(scratch, env, "make bench",
                        "Google Benchmark is not installed, so the benchmarks are not built. Install it with: %s "
                        "(Debian, Ubuntu; README.md says it for other systems)." % packages_for("Google-Benchmark"))
        status, out, err = run_without_terminal("make run </dev/null", env)
        status_text = "status %d" % status
        if status != 0:
            raise Failed("make run without GoogleTest: %s\n%s" % (status_text, err[-3000:]))
        check_towertime_output(out)
        say("ok: make run without GoogleTest and Google Benchmark: the report")
        # The cross compilers and MinGW-w64 hidden.
        env["PATH"] = path_without(r"^(?!x86_64-linux-gnu)[a-z0-9_]+-linux-gnu[a-z]*-|mingw32", scratch)
        for command, program in (("make test-cross ARCH=s390x", "s390x-linux-gnu-g++"),
                                 ("make windows", "x86_64-w64-mingw32-g++-posix")):
            expect_one_line(scratch, env, command, "%s is not installed. Install it with: %s (Debian, Ubuntu)."
                            % (program, packages_for(program)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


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
