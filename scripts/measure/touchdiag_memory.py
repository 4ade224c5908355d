#!/usr/bin/env python3
"""Prints TOUCHDIA.EXE's size and the memory it leaves a tool it starts: the
largest free block of conventional memory that a stand-in tool (SCRDUMP,
started as Tools > 5pt Calibration) finds in DOSBox with KORIN resident,
next to the largest block MEMFREE finds with KORIN alone.

  scripts/measure/touchdiag_memory.py [--build DIR] [--no-build]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def main():
    parser = dosbox_run.parser(__doc__)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    scenario = {
        "cycles": "max",
        "timeout": 150,
        "serial": {"1": {}},
        "copies": {"PERIX.EXE": "@bin/SCRDUMP.EXE"},
        "steps": [{"run": "KORIN.EXE"}, {"run": "MEMFREE.EXE"},
                  {"run": "KEYPACE.EXE 18 1C0D t c f e"}, {"run": "TOUCHDIA.EXE"}],
    }
    korin, alone, _, touchdiag = dosbox_run.run(scenario, build, "touchdiag")
    if "Driver installed" not in (korin or ""):
        raise SystemExit("KORIN did not install:\n%s" % korin)
    size = os.path.getsize(os.path.join(build, "dos", "bin", "TOUCHDIA.EXE"))
    child = dosbox_run.largest_free(touchdiag)
    korin_only = dosbox_run.largest_free(alone)
    print("TOUCHDIA.EXE: %d bytes" % size)
    print("largest free block with KORIN resident %d bytes; for a tool started by touchdiag %d bytes "
          "(touchdiag and its environment take %d bytes)" % (korin_only, child, korin_only - child))
    return 0


if __name__ == "__main__":
    sys.exit(main())
