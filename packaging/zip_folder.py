#!/usr/bin/env python3
"""zip_folder.py FOLDER NAME ZIP: FOLDER's files into ZIP under the folder NAME/, the same bytes for the same
files: names in order, every time stamp SOURCE_DATE_EPOCH (UTC), and modes that are every user's (0644, and
0755 for folders), whatever the umask and the files' own times."""

import os
import sys
import time
import zipfile


def main(folder, name, archive):
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    entries = []
    for where, folders, files in os.walk(folder):
        folders.sort()
        relative = os.path.relpath(where, folder)
        prefix = name if relative == "." else name + "/" + relative.replace(os.sep, "/")
        entries.append((prefix + "/", None))
        entries.extend((prefix + "/" + file, os.path.join(where, file)) for file in sorted(files))
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zipped:
        for entry, path in sorted(entries):
            info = zipfile.ZipInfo(entry, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below count
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10
                zipped.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as source:
                    zipped.writestr(info, source.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
