#!/usr/bin/env python3
"""Prints KORIN's resident size: the drop of the largest free block of
conventional memory when KORIN goes resident in DOSBox (its environment
block included), measured by MEMFREE (INT 21h AH=48h, BX=FFFFh) before and
after; and the parts of the resident image from the link map.

  scripts/measure/resident_size.py [--build DIR] [--no-build]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def main():
    parser = dosbox_run.parser(__doc__)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    scenario = {
        "cycles": "max",
        "timeout": 120,
        "serial": {"1": {}},
        "steps": [{"run": "MEMFREE.EXE"}, {"run": "KORIN.EXE"}, {"run": "MEMFREE.EXE"}],
    }
    before, korin, after = dosbox_run.run(scenario, build, "resident")
    if "Driver installed" not in (korin or ""):
        raise SystemExit("KORIN did not install:\n%s" % korin)
    free_before, free_after = dosbox_run.largest_free(before), dosbox_run.largest_free(after)
    drop = free_before - free_after

    driver = os.path.join(build, "dos", "driver")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "resident_map.py"),
                    os.path.join(driver, "korin.elf"), os.path.join(driver, "korin.map"), "--ceiling", "9216"],
                   check=True)
    print("largest free block before KORIN %d bytes, after %d bytes" % (free_before, free_after))
    print("KORIN resident in DOSBox: %d bytes (%.1f KiB) of conventional memory, environment included; ceiling 9216"
          % (drop, drop / 1024.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
