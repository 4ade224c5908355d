#!/usr/bin/env python3
"""Checks the distribution folder and its floppy image: DOS 8.3 names, text
files with CR LF line ends only, every program of the folder copied by
INSTALL.BAT (SETUP.EXE excepted: it stays on the floppy), and an image of
1.44 MB that holds exactly the folder's files, byte for byte."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

NAME_83 = re.compile(r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$")
FLOPPY_BYTES = 1474560


def check(dist, image, mcopy):
    failures = []
    names = sorted(os.listdir(dist))
    for name in names:
        if not NAME_83.match(name):
            failures.append("%s is no upper-case DOS 8.3 name" % name)
    for required in ("INSTALL.BAT", "README.TXT", "SETUP.EXE", "KORIN.EXE"):
        if required not in names:
            failures.append("%s is missing" % required)
    for text in ("INSTALL.BAT", "README.TXT"):
        path = os.path.join(dist, text)
        if os.path.exists(path):
            data = open(path, "rb").read()
            if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
                failures.append("%s has line ends other than CR LF" % text)
    install = os.path.join(dist, "INSTALL.BAT")
    copied = set(re.findall(r"copy %SRC_PATH%\\(\S+) ", open(install).read())) if os.path.exists(install) else set()
    for name in names:
        if name.endswith(".EXE") and name != "SETUP.EXE" and name not in copied:
            failures.append("INSTALL.BAT does not copy %s" % name)

    if not os.path.isfile(image):
        return failures + ["no floppy image %s" % image]
    if os.path.getsize(image) != FLOPPY_BYTES:
        failures.append("%s has %d bytes, not %d" % (image, os.path.getsize(image), FLOPPY_BYTES))
    with tempfile.TemporaryDirectory() as out:
        try:
            result = subprocess.run([mcopy, "-i", image, "-n", "-m", "::*", out],
                                    env=dict(os.environ, MTOOLS_SKIP_CHECK="1"), capture_output=True, text=True)
        except FileNotFoundError:
            return failures + ["%s not found: scripts/install-deps installs mtools" % mcopy]
        if result.returncode != 0:
            return failures + ["mcopy could not read %s: %s" % (image, result.stderr.strip())]
        on_floppy = sorted(os.listdir(out))
        if on_floppy != names:
            failures.append("the floppy holds %s, the folder %s" % (on_floppy, names))
        for name in set(on_floppy) & set(names):
            if open(os.path.join(out, name), "rb").read() != open(os.path.join(dist, name), "rb").read():
                failures.append("%s on the floppy differs from the folder's" % name)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("dist")
    parser.add_argument("image")
    parser.add_argument("--mcopy", default="mcopy")
    args = parser.parse_args()
    failures = check(args.dist, args.image, args.mcopy)
    for failure in failures:
        print("FAIL " + failure)
    if not failures:
        print("PASS distribution %s and %s" % (args.dist, args.image))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
