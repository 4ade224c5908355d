#!/usr/bin/env python3
"""The graphics tools' main loop in DOSBox: LOOPTIME runs the loop of the
calibration tools with NOLDA's two targets (--tool perix: PERIX's five,
--tool gruven: GRUVEN's 25) against the emulator at 9600 baud, which sends
150 steady reports at each target (100 per second) and a lift-off after
each. Prints, per cycle setting, the longest single pass of the loop, the
longest pass that cleared the screen and redrew the targets (goal: under
20 ms at cycles=fixed 3000), the reports that arrived out of those sent and
whether the receive queue overflowed (goal: none lost at the lowest setting
measured).

  scripts/measure/tool_loop.py [--build DIR] [--no-build] [--cycles 3000,1000,...] [--jobs N]
                               [--tool nolda|perix|gruven]
"""
import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

REPORTS_PER_TARGET = 150
DEFAULT_CYCLES = "max,3000,2000,1000,500"


def raw_targets(tool):
    """Each target's ideal raw position (Y upwards), in the tool's order."""
    if tool == "perix":
        pos = [102, 1023, 1944]
        return [(pos[k % 3], 2047 - pos[k // 3]) for k in (0, 2, 4, 6, 8)]
    if tool == "gruven":
        pos = [102, 511, 1023, 1535, 1944]
        return [(pos[k % 5], 2047 - pos[k // 5]) for k in range(25)]
    return [(254, 254), (1790, 1790)]


def script_text(tool):
    # Played from the handshake's 'A'; the graphics start is over well
    # before the first report even at the lowest setting.
    hold = "repeat %d\nraw %%d %%d\nwait 10ms\nend\nlift\n" % REPORTS_PER_TARGET
    return "wait 2s\n" + "wait 300ms\n".join(hold % p for p in raw_targets(tool))


def measure(cycles, build, script, tool):
    sent = len(raw_targets(tool)) * (REPORTS_PER_TARGET + 1)
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 240,
        "serial": {"1": {"script": script}},
        "steps": [{"run": "LOOPTIME.EXE COM1 9600 %s" % tool}],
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
            "targets done %s, receive queue %s" % (int(longest) / 1000, int(clearing) / 1000, passes, reports, sent,
                                                   sent - int(reports), targets, queue))


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default=DEFAULT_CYCLES)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--tool", choices=["nolda", "perix", "gruven"], default="nolda")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="loop-")
    with os.fdopen(handle, "w") as f:
        f.write(script_text(args.tool))
    settings = [c.strip() for c in args.cycles.split(",") if c.strip()]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = dict(zip(settings, pool.map(lambda c: measure(c, build, script, args.tool), settings)))
    finally:
        os.remove(script)
    for c in settings:
        print("%s cycles=%-6s %s" % (args.tool, c, results[c]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
