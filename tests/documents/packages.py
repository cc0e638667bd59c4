"""The documents' package lines and their CPUs, against cmake/debian-packages.txt and CMakePresets.json."""

import os
import re
import subprocess

from documents import ROOT, Failed, command_lines, documents_text, kind_of, say


def check_packages():
    """Each package of the documents' apt lines is one of cmake/debian-packages.txt, installed here."""
    known = subprocess.run([os.path.join(ROOT, "cmake", "package-for.sh"), "--all"], capture_output=True, text=True,
                           check=True).stdout.split()
    for line in command_lines():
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
    readme = documents_text()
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
        raise Failed("the documents do not name: " + ", ".join(missing))
    builds = readme[readme.find("\n## Systems and CPUs"):]
    builds = builds[:builds.find("\n## ", 1)]
    table = re.findall(r"^\| [^|]+ \| `([^`]+)` \|", builds, re.MULTILINE)
    unknown = [preset for preset in table if preset not in presets]
    if unknown or not table:
        raise Failed("the documents' table of builds names presets that CMakePresets.json has not: %s" % unknown)
    say("ok: the documents name each CPU's build, tarball and package, and only presets that exist")
