#!/usr/bin/env python3
"""Prints the memory KORIN keeps once resident in DOSBox: the drop of the
largest free block of conventional memory (its environment block included)
and of upper memory, measured by MEMFREE (INT 21h AH=48h, BX=FFFFh) before
and after; with DOSBox's upper block (umb=true) for KORIN as DOS loads it
and for LH KORIN, and without upper memory (umb=false). Then the parts of
the resident image from the link map.

  scripts/measure/resident_size.py [--build DIR] [--no-build]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def largest_upper(text):
    m = re.search(r"upper (\d+) bytes", text or "")
    return int(m.group(1)) if m else None


def measure(build, command, umb):
    scenario = {
        "cycles": "max",
        "timeout": 120,
        "umb": umb,
        "serial": {"1": {}},
        "steps": [{"run": "MEMFREE.EXE"}, {"run": command}, {"run": "MEMFREE.EXE"}],
    }
    before, korin, after = dosbox_run.run(scenario, build, "resident")
    if "Driver installed" not in (korin or ""):
        raise SystemExit("%s did not install:\n%s" % (command, korin))
    low = dosbox_run.largest_free(before) - dosbox_run.largest_free(after)
    upper_before, upper_after = largest_upper(before), largest_upper(after)
    upper = None if upper_before is None else upper_before - upper_after
    return low, upper


def main():
    parser = dosbox_run.parser(__doc__)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    driver = os.path.join(build, "dos", "driver")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "resident_map.py"),
                    os.path.join(driver, "korin.elf"), os.path.join(driver, "korin.map"), "--ceiling", "9216"],
                   check=True)
    for label, command, umb in (("KORIN, umb=true", "KORIN.EXE", True),
                                ("LH KORIN, umb=true", "LH KORIN.EXE", True),
                                ("KORIN, umb=false", "KORIN.EXE", False)):
        low, upper = measure(build, command, umb)
        print("%-20s conventional memory kept %5d bytes; upper memory taken %s"
              % (label, low, "%d bytes" % upper if upper is not None else "(none offered)"))
    print("ceiling for the conventional memory kept without upper memory: 9216")
    return 0


if __name__ == "__main__":
    sys.exit(main())
