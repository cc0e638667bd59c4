"""The documents' commands: each line of the ```sh blocks of every Markdown document of the tree, and what kind
it is; and what their checks share: running a command as a user does, make's environment, the preset folders,
towertime's output judged.

Every line is of a known kind; a line of no known kind fails, so that no
command in any document goes unchecked.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# towertime_output.py, the one checker of towertime's output, serves every job of tests/.
sys.path.insert(0, os.path.join(ROOT, "tests"))
import towertime_output  # noqa: E402

README = os.path.join(ROOT, "README.md")
PATIENCE = 600  # seconds: a first build included; only a guard against hanging


class Failed(Exception):
    pass


def say(message):
    print(message, flush=True)


# The folders of the tree that are not the project's: the builds, the release, npm's packages, git's, Python's.
NOT_THE_PROJECTS = ("build", "dist", "node_modules", ".git", "__pycache__")


def the_projects(name):
    """Whether a folder of that name holds the project's files."""
    return not name.startswith(NOT_THE_PROJECTS)


def in_the_project(path, root=ROOT):
    """Whether a file under root lies in the project's folders alone."""
    return all(the_projects(part) for part in os.path.relpath(path, root).split(os.sep)[:-1])


def document_paths():
    """Every Markdown document of the tree, the README first: none in a build, the release, npm's packages."""
    found = [path for path in glob.glob(os.path.join(ROOT, "**", "*.md"), recursive=True) if in_the_project(path)]
    return sorted(found, key=lambda path: (path != README, path))


def documents_text():
    """All the documents' text, one after another."""
    return "\n".join(open(path, encoding="utf-8").read() for path in document_paths())


def command_places():
    """Each command line of the documents' ```sh blocks, comments dropped, once, in the documents' order, with
    the document that names it first."""
    places = {}
    for path in document_paths():
        in_block = False
        with open(path, encoding="utf-8") as document:
            for line in document:
                line = line.rstrip("\n")
                if line.startswith("```"):
                    in_block = line == "```sh"
                    continue
                if not in_block:
                    continue
                command = re.sub(r"(^|\s+)#.*$", "", line).strip()
                if command and command not in places:
                    places[command] = os.path.relpath(path, ROOT)
    return places


def command_lines():
    """Each command line of the documents' ```sh blocks, once, in order."""
    return list(command_places())


OTHER_SYSTEMS = ("sudo dnf ", "sudo pacman ", "brew ")


def kind_of(command):
    if command.startswith("make "):
        return "make"
    if command.startswith("python3 -m http.server "):
        return "serve"
    if command.startswith("cmake --preset "):
        return "cmake"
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
    """The make commands, the servers and the commands of the presets, but for those that another one's check
    runs too."""
    places = command_places()
    lines = list(places)
    unknown = ["%s (%s)" % (line, places[line]) for line in lines if kind_of(line) is None]
    if unknown:
        raise Failed("the documents have commands that nothing here checks: " + "; ".join(unknown))
    return [line for line in lines if kind_of(line) in ("serve", "cmake")
            or (kind_of(line) == "make" and make_target(line) != "uninstall")]


def preset_folder(preset):
    """The build folder of a preset, as CMakePresets.json makes it."""
    return os.path.join("build", preset)


def run_without_terminal(command, env=None, where=ROOT):
    """A command as a user types it, with no controlling terminal and nothing on standard input, as in CI, in
    `where`; (status, stdout, stderr)."""
    done = subprocess.run(["bash", "-c", command], cwd=where, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, start_new_session=True, timeout=PATIENCE)
    return done.returncode, done.stdout, done.stderr


def make_environment():
    """The environment, with the generator that make configures a build with when Ninja is there."""
    env = dict(os.environ)
    if shutil.which("ninja"):
        env["CMAKE_GENERATOR"] = "Ninja"
    return env


def check_towertime_output(text, where):
    """text ends with towertime's output (towertime_output.py judges it); returns what came before it."""
    try:
        return towertime_output.check(text)
    except towertime_output.Wrong as wrong:
        raise Failed("%s: %s" % (where, wrong)) from None
