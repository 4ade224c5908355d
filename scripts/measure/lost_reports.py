#!/usr/bin/env python3
"""Reports lost by the resident KORIN under a full line: the emulator
streams touch reports on COM1 at 19200 baud (one report per 50 bit times)
for 30 s while LOSSMTR polls INT 33h function 03h in a loop and counts the
complete reports that reached the driver (through its capture). The touch
comes twice, 5 s apart: LOSSMTR counts the first one that starts after it
does, so a slow start at a low cycle setting costs time, not reports. Runs
DOSBox at cycles=max and at fixed cycle settings, prints sent against
processed for each, and the lowest setting with no loss. With --panels 2 a
second panel on COM2 streams the same at the same time, and the count is
COM1's, the port with the lower interrupt priority.

  scripts/measure/lost_reports.py [--build DIR] [--no-build] [--cycles max,500,1000,...] [--jobs N] [--panels 1|2]
"""
import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

BAUD = 19200
RATE = 384          # reports per second the script asks for: all the line carries
STREAM_SECONDS = 30
START_AFTER = 45    # seconds after KORIN's first probe frame: LOSSMTR is running by then
GAP = 5
DEFAULT_CYCLES = "max,20000,10000,5000,3000,2000,1000,500"


def reports_sent():
    """What the controller model sends for the script: a report at the touch,
    then one per interval while held, then the lift-off report."""
    interval = max(10**9 // RATE, 50 * 10**9 // BAUD)
    hold = STREAM_SECONDS * 10**9
    return (hold - 1) // interval + 1 + 1


def write_stream_script():
    """The touch script of the stream (twice, GAP apart): a temporary file the caller removes."""
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="stream-")
    with os.fdopen(handle, "w") as f:
        touch = "touch 320 100\nhold %ds\nlift\n" % STREAM_SECONDS
        f.write("wait %ds\nrate %d\n%swait %ds\n%s" % (START_AFTER, RATE, touch, GAP, touch))
    return script


def measure(cycles, build, script, panels, between=(), meter_args="", nullmodem=None):
    """Processed reports (None without a result) and a note; `between` are
    programs run after KORIN and before LOSSMTR (their outputs end the note),
    `meter_args` more of LOSSMTR's arguments, `nullmodem` more of DOSBox's
    nullmodem options."""
    stream = {"args": ["--baud", str(BAUD)], "script": script}
    if nullmodem:
        stream["nullmodem"] = nullmodem
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": START_AFTER + 2 * STREAM_SECONDS + GAP + 300,
        "serial": {str(n): stream for n in range(1, panels + 1)},
        "steps": [{"run": "KORIN.EXE"}] + [{"run": program} for program in between] +
                 [{"run": "LOSSMTR.EXE %d %d%s" % (START_AFTER + 2 * STREAM_SECONDS + GAP + 60, panels, meter_args)}],
    }
    try:
        outputs = dosbox_run.run(scenario, build, "lost%s" % cycles)
    except RuntimeError as e:
        return None, "no result: %s" % str(e).strip().split("\n")[-1]
    korin, meter = outputs[0], outputs[-1]
    m = re.search(r"reports (\d+) cut (\d+) bytes (\d+) fullest (\d+) lift (yes|no)( held \d+)?", meter or "")
    if "Driver installed" not in (korin or "") or not m:
        return None, "no result (KORIN: %r, LOSSMTR: %r)" % (korin, meter)
    note = "cut %s, fullest capture %s bytes, lift seen: %s" % (m.group(2), m.group(4), m.group(5))
    if m.group(6):
        note += ", interrupts%s times" % m.group(6)
    for out in outputs[1:-1]:
        note += "; %s" % (out or "").strip()
    return int(m.group(1)), note


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default=DEFAULT_CYCLES)
    parser.add_argument("--jobs", type=int, default=3, help="fixed-cycle runs at once (cycles=max runs alone)")
    parser.add_argument("--panels", type=int, choices=(1, 2), default=1)
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    script = write_stream_script()
    sent = reports_sent()
    settings = [c.strip() for c in args.cycles.split(",") if c.strip()]
    results = {}
    try:
        if "max" in settings:
            results["max"] = measure("max", build, script, args.panels)
        fixed = [c for c in settings if c != "max"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for c, r in zip(fixed, pool.map(lambda c: measure(c, build, script, args.panels), fixed)):
                results[c] = r
    finally:
        os.remove(script)

    print("reports sent on COM1: %d (%d/s at %d baud for %d s, and the lift-off)%s"
          % (sent, RATE, BAUD, STREAM_SECONDS, ", COM2 streaming alike" if args.panels == 2 else ""))
    lowest = None
    for c in settings:
        processed, note = results[c]
        if processed is None:
            print("  cycles=%-6s %s" % (c, note))
            continue
        lost = sent - processed
        print("  cycles=%-6s processed %6d  lost %6d  (%s)" % (c, processed, lost, note))
        if lost == 0 and c != "max" and (lowest is None or int(c) < lowest):
            lowest = int(c)
    if lowest is None:
        print("no fixed cycle setting ran without loss")
    else:
        print("lowest fixed cycle setting without loss: %d" % lowest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
