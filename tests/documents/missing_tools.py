"""What make says when a tool or library is missing: one line, naming the Debian packages that bring it.

Run in a copy of the tree as a fresh clone has it, with GoogleTest and Google Benchmark hidden from CMake, then
with the cross compilers and MinGW-w64 hidden from the PATH.
"""

import os
import re
import shutil
import subprocess
import tempfile

from documents import ROOT, Failed, check_towertime_output, make_environment, run_without_terminal, say


def package_for(*arguments):
    """What cmake/package-for.sh says: the packages that bring a tool, or (--missing) the sentence for it. The
    sentence is made there alone: what is checked here is that make says it, whole, where the tool is missing."""
    done = subprocess.run([os.path.join(ROOT, "cmake", "package-for.sh")] + list(arguments), capture_output=True,
                          text=True)
    if done.returncode != 0:
        raise Failed("cmake/debian-packages.txt names no package for " + arguments[-1])
    return done.stdout.strip()


def copy_of_the_tree():
    """The project's files as a fresh clone has them, edits included, in a scratch folder."""
    scratch = tempfile.mkdtemp(prefix="towers-clone-")
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                           capture_output=True, check=True).stdout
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
    status, out, err = run_without_terminal(command, env, where)
    said = out + err
    if status == 0:
        raise Failed("%s succeeded with the tool missing:\n%s" % (command, said[-2000:]))
    if message not in said.splitlines():
        raise Failed("%s did not say %r:\n%s" % (command, message, said[-3000:]))
    if "CMake Error" in said or "Call Stack" in said:
        raise Failed("%s gave CMake's error:\n%s" % (command, said[-3000:]))
    say("ok: %s, with it missing: %s" % (command, message))


def check_missing():
    scratch = copy_of_the_tree()
    try:
        env = make_environment()
        # GoogleTest and Google Benchmark hidden: the programs build and run all the same.
        subprocess.run(["cmake", "--preset", "release", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                        "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"], cwd=scratch, env=env,
                       check=True, capture_output=True)
        expect_one_line(scratch, env, "make test",
                        package_for("--missing", "GoogleTest", "GoogleTest", "so the tests are not built"))
        expect_one_line(scratch, env, "make bench", package_for("--missing", "Google-Benchmark", "Google Benchmark",
                                                                "so the benchmarks are not built"))
        status, out, err = run_without_terminal("make run </dev/null", env, scratch)
        if status != 0:
            raise Failed("make run without GoogleTest: status %d\n%s" % (status, err[-3000:]))
        check_towertime_output(out, "make run without GoogleTest")
        say("ok: make run without GoogleTest and Google Benchmark: the report")
        # The cross compilers and MinGW-w64 hidden.
        env["PATH"] = path_without(r"^(?!x86_64-linux-gnu)[a-z0-9_]+-linux-gnu[a-z]*-|mingw32", scratch)
        for command, program in (("make test-cross ARCH=s390x", "s390x-linux-gnu-g++"),
                                 ("make windows", "x86_64-w64-mingw32-g++-posix")):
            expect_one_line(scratch, env, command, package_for("--missing", program))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
