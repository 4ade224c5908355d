#!/usr/bin/env python3
"""How long drawing takes in DOSBox, as the panel tools draw: the screen
clear, the tools' frame's own time-out bar, target cross and animated
target, and the graphics layer's operations that SKETO's button and a
stroke's end are made of (a filled bar, a five-letter label, a circle of
radius 2). GFXTEST.EXE repeats each and times the repeats with the BIOS
tick (55 ms, so each figure is good to a few percent). Runs each adapter
machine at each cycle setting and prints milliseconds per operation.

  scripts/measure/gfx_timing.py [--build DIR] [--no-build] [--cycles 3000,max] [--machines svga_s3,ega,hercules]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402


def main():
    p = dosbox_run.parser(__doc__)
    p.add_argument("--cycles", default="3000,max")
    p.add_argument("--machines", default="svga_s3,ega,hercules")
    args = p.parse_args()
    build = dosbox_run.prepared_build(args)
    for machine in args.machines.split(","):
        for cycles in args.cycles.split(","):
            scenario = {"machine": machine, "cycles": cycles if cycles == "max" else int(cycles), "timeout": 240,
                        "steps": [{"run": "GFXTEST.EXE time"}]}
            (out,) = dosbox_run.run(scenario, build, "gfxtime")
            driver = re.search(r"driver (\S+ \d+x\d+)", out or "")
            print("%s, cycles %s: %s" % (machine, cycles, driver.group(1) if driver else "no graphics"))
            for name, us in re.findall(r"time (.+) (\d+) us", out or ""):
                print("  %-16s %8.2f ms" % (name, int(us) / 1000.0))


if __name__ == "__main__":
    main()
