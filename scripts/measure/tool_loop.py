#!/usr/bin/env python3
"""The graphics tools' main loop in DOSBox: LOOPTIME runs the loop of the
calibration tools with NOLDA's two targets against the emulator at 9600
baud, which sends 150 steady reports at each target (100 per second) and a
lift-off after each. Prints, per cycle setting, the longest single pass of
the loop, the longest pass that cleared the screen and redrew the targets
(goal: under 20 ms at cycles=fixed 3000), and the reports that arrived out
of those sent (goal: none lost at the lowest setting measured).

  scripts/measure/tool_loop.py [--build DIR] [--no-build] [--cycles 3000,1000,...] [--jobs N]
"""
import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

REPORTS_PER_TARGET = 150
SENT = 2 * (REPORTS_PER_TARGET + 1)
DEFAULT_CYCLES = "max,3000,2000,1000,500"


def script_text():
    # Played from the handshake's 'A'; the graphics start is over well
    # before the first report even at the lowest setting.
    hold = "repeat %d\nraw %%d %%d\nwait 10ms\nend\nlift\n" % REPORTS_PER_TARGET
    return "wait 2s\n" + hold % (254, 254) + "wait 300ms\n" + hold % (1790, 1790)


def measure(cycles, build, script):
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 240,
        "serial": {"1": {"script": script}},
        "steps": [{"run": "LOOPTIME.EXE COM1"}],
    }
    try:
        (out,) = dosbox_run.run(scenario, build, "loop%s" % cycles)
    except RuntimeError as e:
        return "no result: %s" % str(e).strip().split("\n")[-1]
    m = re.search(r"passes (\d+) longest (\d+) us clearing (\d+) us reports (\d+) targets (\d+) queue ([a-z ]+)",
                  out or "")
    if not m:
        return "no result (LOOPTIME: %r)" % out
    passes, longest, clearing, reports, targets, queue = m.groups()
    return ("longest pass %6.2f ms, clearing pass %6.2f ms, %s passes; reports %s of %d (lost %d), "
            "targets done %s, receive queue %s" % (int(longest) / 1000, int(clearing) / 1000, passes, reports, SENT,
                                                   SENT - int(reports), targets, queue))


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default=DEFAULT_CYCLES)
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="loop-")
    with os.fdopen(handle, "w") as f:
        f.write(script_text())
    settings = [c.strip() for c in args.cycles.split(",") if c.strip()]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = dict(zip(settings, pool.map(lambda c: measure(c, build, script), settings)))
    finally:
        os.remove(script)
    for c in settings:
        print("cycles=%-6s %s" % (c, results[c]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
