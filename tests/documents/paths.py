#!/usr/bin/env python3
"""Every path that a comment or a document names is there.

  paths.py [ROOT]   checks the project under ROOT (the project's folder by default)

A path is a word with a slash in it that begins with the name of a folder of the project
(`tests/terminal/harness/`, `web/test/drivers.mjs`). It must exist, from the folder of the file that names
it or from a folder above it, up to the project's: in console/posix/, the posix/ of console/ is found
too. A word with a placeholder in it (an upper-case part such as ARCH or NAME, `*`, `%`, `$`, `<`, `{`)
stands for many paths and is not looked up, nor is an address (`https://...`), a path from the root
(`/dev/tty`), one that begins with a folder that the project does not have (`build/web/site`,
`xterm/xterm.js`), or one into a folder that is not the project's (npm's `web/node_modules/`).

The documents are every Markdown file, manual page and text file for users; of every other file of the
project, its comments are read: after `//` and between `/*` and `*/` in C++, JavaScript and CSS, after `#` in
shell scripts, CMake files, Python files and the Makefile, in Python's docstrings too, and in HTML comments.
Exit status 1, naming each file and line and what it names, when a path is not there.
"""

import os
import re
import sys

from documents import ROOT, in_the_project, the_projects

PATH = re.compile(r"(?<![\w.:/@-])((?:\.\./|\./)?[\w.-]+(?:/[\w.*%$<>{}-]+)+/?)")
PLACEHOLDER = re.compile(r"[*%$<>{}]|(?:^|/)[A-Z][A-Z0-9_]*(?:[./-]|$)|X\.Y\.Z")
C_LIKE = (".cpp", ".h", ".js", ".mjs", ".css", ".json")
HASH = (".sh", ".cmake", ".py", ".txt", ".toml", ".spec.in")
DOCUMENTS = (".md", ".1.in")


def files(root):
    """The project's files, outside builds, the release and npm's packages."""
    found = []
    for where, folders, names in os.walk(root):
        folders[:] = [name for name in folders if in_the_project(os.path.join(where, name, "x"), root)]
        found.extend(os.path.join(where, name) for name in names)
    return sorted(path for path in found if in_the_project(path, root))


def c_comments(text):
    """The comments of C++, JavaScript or CSS, each by its line number; strings are skipped."""
    comments = []
    at = 0
    line = 1
    while at < len(text):
        if text.startswith("//", at):
            end = text.find("\n", at)
            end = len(text) if end < 0 else end
            comments.append((line, text[at + 2:end]))
            at = end
        elif text.startswith("/*", at):
            end = text.find("*/", at + 2)
            end = len(text) if end < 0 else end
            for number, part in enumerate(text[at + 2:end].split("\n")):
                comments.append((line + number, part))
            line += text.count("\n", at, end)
            at = end + 2
        elif text[at] in "\"'`":
            quote = text[at]
            at += 1
            while at < len(text) and text[at] != quote and (quote == "`" or text[at] != "\n"):
                if text[at] == "\\":
                    at += 1
                if at < len(text) and text[at] == "\n":
                    line += 1
                at += 1
            at += 1
        else:
            if text[at] == "\n":
                line += 1
            at += 1
    return comments


def hash_comments(text, docstrings=False):
    """The comments after `#` (not inside a word or a string), and Python's docstrings."""
    comments = []
    lines = text.split("\n")
    in_docstring = None
    for number, line in enumerate(lines, 1):
        if docstrings:
            quotes = line.count('"""')
            if in_docstring or quotes:
                comments.append((number, line))
                if quotes % 2 == 1:
                    in_docstring = not in_docstring
                continue
        found = re.search(r"(?:^|\s)#(.*)$", line)
        if found and not re.match(r"^\s*#!", line):
            comments.append((number, found.group(1)))
    return comments


def html_comments(text):
    comments = []
    for found in re.finditer(r"<!--(.*?)-->", text, re.DOTALL):
        line = text.count("\n", 0, found.start()) + 1
        for number, part in enumerate(found.group(1).split("\n")):
            comments.append((line + number, part))
    return comments


def what_it_says(path):
    """The lines of a file that name paths: (line number, text)."""
    name = os.path.basename(path)
    try:
        text = open(path, encoding="utf-8").read()
    except (UnicodeDecodeError, OSError):
        return []
    if name.endswith(DOCUMENTS) or (name.endswith(".txt") and "packaging" in path.split(os.sep)):
        return list(enumerate(text.split("\n"), 1))
    if name.endswith(C_LIKE) or name.endswith((".cpp.in", ".h.in")):
        return c_comments(text)
    if name.endswith(".html"):
        return html_comments(text)
    if name in ("Makefile", "CMakeLists.txt", "run") or name.endswith(HASH) or name.endswith((".rc.in", ".manifest.in")):
        return hash_comments(text, docstrings=name.endswith(".py"))
    if text.startswith("#!"):
        return hash_comments(text, docstrings="python" in text.split("\n", 1)[0])
    return []


def project_folders(root):
    """The names of the project's folders, anywhere in it."""
    names = set()
    for where, folders, _ in os.walk(root):
        folders[:] = [name for name in folders if in_the_project(os.path.join(where, name, "x"), root)]
        names.update(folders)
    return names


def missing_paths(root):
    """Each path named and not there: (file, line, path). A path is looked up from the folder of the file
    that names it and from each folder above it, up to the project's."""
    folder_names = project_folders(root)
    missing = []
    for path in files(root):
        places = []
        at = os.path.dirname(path)
        while True:
            places.append(at)
            if os.path.samefile(at, root):
                break
            at = os.path.dirname(at)
        for number, text in what_it_says(path):
            for found in PATH.finditer(text):
                named = found.group(1).rstrip(".,;:)'`\"")
                if PLACEHOLDER.search(named) or not named.strip("./"):
                    continue
                parts = named.split("/")
                if parts[0] not in folder_names | {".", ".."} or not all(the_projects(part) for part in parts):
                    continue
                if not any(os.path.exists(os.path.join(place, named)) for place in places):
                    missing.append((os.path.relpath(path, root), number, named))
    return missing


def main(arguments):
    root = os.path.abspath(arguments[0]) if arguments else ROOT
    missing = missing_paths(root)
    for path, number, named in missing:
        print("%s:%d: names %s, which is not there" % (path, number, named))
    if missing:
        return 1
    print("ok: every path that a comment or a document names is there")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
