#!/usr/bin/env python3
"""How deep KORIN's two interrupt stacks are used: KORIN goes resident in
DOSBox against the emulator, MOUSECLI installs an event handler that works
inside the touch processing as a program's would (INT 33h 01h, 02h, 03h and
a text cell written), the emulator plays two taps, and
STACKUSE reports the deepest byte written in the port stack and in the
INT 33h stack (their addresses come from the link). The stacks start
zeroed, so a frame that wrote only zeros would not count: return addresses
and saved registers make that unlikely at the deep end.

  scripts/measure/stack_depth.py [--build DIR] [--no-build]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

STACKS = ("portStack", "privateStack")


def stack_ranges(elf):
    symbols = {}
    for line in subprocess.run(["nm", elf], check=True, stdout=subprocess.PIPE, text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    return [(name, symbols["pcstack_" + name], symbols["pcstack_%s_top" % name]) for name in STACKS]


def main():
    parser = dosbox_run.parser(__doc__)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    ranges = stack_ranges(os.path.join(build, "dos", "driver", "korin.elf"))
    probe = "STACKUSE.EXE " + " ".join("%X %X" % (low, top) for _, low, top in ranges)
    scenario = {
        "cycles": "max",
        "timeout": 150,
        "serial": {"1": {"script": os.path.join(dosbox_run.ROOT, "tests", "dos", "scenarios", "korin_taps.txt")}},
        "steps": [{"run": "KORIN.EXE"}, {"run": "MOUSECLI.EXE 2 60 busy"}, {"run": probe}],
    }
    korin, client, used = dosbox_run.run(scenario, build, "stacks")
    if "Driver installed" not in (korin or "") or "all releases seen" not in (client or ""):
        raise SystemExit("the touch run did not complete:\nKORIN: %r\nMOUSECLI: %r" % (korin, client))
    found = re.findall(r"stack \S+ used (\d+) of (\d+) bytes", used or "")
    if len(found) != len(ranges):
        raise SystemExit("STACKUSE printed: %r" % used)
    for (name, _, _), (depth, size) in zip(ranges, found):
        print("%-13s %4s of %4s bytes used (%d left)" % (name, depth, size, int(size) - int(depth)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
