#!/usr/bin/env python3
"""Prints how long KORIN takes from its start to its last line in DOSBox,
for a panel on COM1 only, panels on COM1 and COM2, and no panel at all (the
ports without a panel have no UART). Timed with TICKS (the BIOS tick count,
55 ms steps) before and after KORIN in one DOSBox session.

  scripts/measure/startup_time.py [--build DIR] [--no-build]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

TICK_SECONDS = 65536 / 1193182.0

CASES = [
    ("panel on COM1 only", {"1": {}}),
    ("panels on COM1 and COM2", {"1": {}, "2": {}}),
    ("no panel", {}),
]


def ticks(text):
    m = re.search(r"ticks (\d+)", text or "")
    if not m:
        raise SystemExit("TICKS printed no count: %r" % text)
    return int(m.group(1))


def main():
    args = dosbox_run.parser(__doc__).parse_args()
    build = dosbox_run.prepared_build(args)
    for name, serial in CASES:
        scenario = {
            "cycles": "max",
            "timeout": 120,
            "serial": serial,
            "steps": [{"run": "TICKS.EXE"}, {"run": "KORIN.EXE"}, {"run": "TICKS.EXE"}],
        }
        before, korin, after = dosbox_run.run(scenario, build, "startup")
        last = (korin or "").strip().splitlines()[-1:] or ["(no output)"]
        seconds = (ticks(after) - ticks(before)) * TICK_SECONDS
        print("%-24s %5.1f s  (%s)" % (name, seconds, last[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
