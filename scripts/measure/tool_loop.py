#!/usr/bin/env python3
"""The graphics tools' main loop in DOSBox, timed on the code that ships:
LTNOLDA, LTPERIX and LTGRUVEN are NOLDA, PERIX and GRUVEN with the loop's
pass marks filled (tests/dos/programs/looptime.cpp). A first run, ended by
Esc in the loop's first pass, tells where the tool puts its targets; then
the emulator, at 9600 baud, sends 150 steady reports at each target (100 per
second) and a lift-off after each. Prints, per cycle setting, the longest
single pass of the loop, the longest pass that completed a target (cleared
the screen and redrew the targets; goal: under 20 ms at cycles=fixed 3000),
the targets done, the fullest the receive queue was at a pass's start and
whether it overflowed (goal: never full at the lowest setting measured).
The pass that completes the last target ends the loop and is not timed.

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
PROGRAMS = {"nolda": "LTNOLDA.EXE", "perix": "LTPERIX.EXE", "gruven": "LTGRUVEN.EXE"}
ESC_KEY = "011B"
RAW_MAX = 2047
RESULT = re.compile(r"passes (\d+) longest (\d+) us completing (\d+) us targets (\d+) of (\d+) "
                    r"queue fullest (\d+) of (\d+) ([a-z ]+)")


def run_tool(tool, build, name, cycles, steps_before=(), script=None):
    serial = {"script": script} if script else {}
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 240,
        "serial": {"1": serial},
        "steps": list(steps_before) + [{"run": "%s COM1 9600" % PROGRAMS[tool]}],
    }
    return dosbox_run.run(scenario, build, name)[-1] or ""


def raw_targets(tool, build):
    """Each target's ideal raw position (Y upwards), in the tool's order, as
    the tool itself lists them after an Esc."""
    out = run_tool(tool, build, "targets", "max", [{"run": "KEYFEED.EXE %s" % ESC_KEY}])
    targets = [(int(h), RAW_MAX - int(v)) for h, v in re.findall(r"target (\d+) (\d+)", out)]
    if not targets:
        raise SystemExit("%s listed no targets: %r" % (PROGRAMS[tool], out))
    return targets


def script_text(targets):
    # Played from the tool's first byte ('H' for PERIX and GRUVEN, whose
    # firmware query waits a second, 'A' for NOLDA); the graphics start is
    # over well before the first report even at the lowest setting.
    hold = "repeat %d\nraw %%d %%d\nwait 10ms\nend\nlift\n" % REPORTS_PER_TARGET
    return "wait 3s\n" + "wait 300ms\n".join(hold % p for p in targets)


def measure(cycles, build, script, tool):
    try:
        out = run_tool(tool, build, "loop%s" % cycles, cycles, script=script)
    except RuntimeError as e:
        return "no result: %s" % str(e).strip().split("\n")[-1]
    m = RESULT.search(out)
    if not m:
        return "no result (%s: %r)" % (PROGRAMS[tool], out)
    passes, longest, completing, done, targets, fullest, size, queue = m.groups()
    return ("longest pass %6.2f ms, completing pass %6.2f ms, %s passes; targets done %s of %s, "
            "receive queue at most %s of %s bytes, %s" % (int(longest) / 1000, int(completing) / 1000, passes,
                                                          done, targets, fullest, size, queue))


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default=DEFAULT_CYCLES)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--tool", choices=sorted(PROGRAMS), default="nolda")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)
    targets = raw_targets(args.tool, build)
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="loop-")
    with os.fdopen(handle, "w") as f:
        f.write(script_text(targets))
    settings = [c.strip() for c in args.cycles.split(",") if c.strip()]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = dict(zip(settings, pool.map(
                lambda c: measure(c, build, script, args.tool), settings)))
    finally:
        os.remove(script)
    for c in settings:
        print("%s cycles=%-6s %s" % (args.tool, c, results[c]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
