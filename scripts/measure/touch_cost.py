#!/usr/bin/env python3
"""The CPU time the resident KORIN's touch processing takes, measured from
outside in DOSBox at cycles=fixed 3000 (3,000 cycles per millisecond):
the emulator streams a touch on COM1 at 19200 baud, all the line carries,
a finger sliding left and right so that every report moves the cursor,
while COSTMTR counts in a tight loop for 10 s; then it counts as long
again with the line quiet. The share of the count the stream took is
KORIN's CPU share at full rate; that many cycles over the reports of the
loaded count (the byte interrupts COSTMTR's hook saw, five a report) are
KORIN's cycles a report. Three runs: no client event handler, a handler
for every event (a bare far return), and that handler with the text
cursor shown. The two instructions COSTMTR's hook adds to each byte
interrupt and the two of its handler are the meter's, not KORIN's: they
are taken off. The nullmodem runs with rxdelay:0, as in held_interrupts.py.

  scripts/measure/touch_cost.py [--build DIR] [--no-build] [--cycles 3000] [--seconds 10]
"""
import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

BAUD = 19200
RATE = 384           # reports per second asked for: all the line carries
START_AFTER = 10     # seconds after KORIN's first probe frame: COSTMTR is waiting by then
REPORT_BYTES = 5
TICKS_PER_SECOND = 1193182 / 65536
METER_INSTRUCTIONS = 2  # COSTMTR's hook per byte interrupt, its handler per event
CASES = (("no handler", "NONE"), ("handler", "HANDLER"), ("handler and cursor", "CURSOR"))
NULLMODEM = "rxdelay:0"


def write_stream_script(seconds):
    """A finger that slides across the screen and back, one second each
    way, for the settling second, the count and a second after: a
    temporary file the caller removes."""
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="slide-")
    slides = (seconds + 4) // 2 + 1
    with os.fdopen(handle, "w") as f:
        f.write("wait %ds\nrate %d\nscreen 640 200\ntouch 40 100\nrepeat %d\n"
                "drag 600 100 1s\ndrag 40 100 1s\nend\nlift\n" % (START_AFTER, RATE, slides))
    return script


def measure(cycles, build, script, meter_args, seconds):
    """COSTMTR's figures as a dict, or a note of what went wrong."""
    ticks = int(round(seconds * TICKS_PER_SECOND))
    scenario = {
        "cycles": int(cycles),
        "timeout": START_AFTER + seconds * 3 + 200,
        "serial": {"1": {"args": ["--baud", str(BAUD)], "script": script, "nullmodem": NULLMODEM}},
        "steps": [{"run": "KORIN.EXE"}, {"run": ("COSTMTR.EXE %s %d" % (meter_args, ticks))}],
    }
    try:
        korin, meter = dosbox_run.run(scenario, build, "cost%s%s" % (cycles, meter_args.lower()))
    except RuntimeError as e:
        return "no result: %s" % str(e).strip().split("\n")[-1]
    m = re.search(r"loaded (\d+) quiet (\d+) ticks (\d+) interrupts (\d+) events (\d+) after (\d+)", meter or "")
    if "Driver installed" not in (korin or "") or not m:
        return "no result (KORIN: %r, COSTMTR: %r)" % (korin, meter)
    loaded, quiet, ticks, interrupts, events, after = (int(g) for g in m.groups())
    if not after:
        return "the stream ended before the count did (COSTMTR: %r)" % meter.strip()
    window_ms = ticks / TICKS_PER_SECOND * 1000
    share = 1 - loaded / quiet
    reports = interrupts / REPORT_BYTES
    lost = share * int(cycles) * window_ms - METER_INSTRUCTIONS * (interrupts + events)
    return {"share": share, "reports": reports, "rate": reports / window_ms * 1000,
            "per_report": lost / reports, "events": events}


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default="3000")
    parser.add_argument("--seconds", type=int, default=10, help="length of each count")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    script = write_stream_script(args.seconds)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(CASES)) as pool:
            results = list(pool.map(lambda c: measure(args.cycles, build, script, c[1], args.seconds), CASES))
    finally:
        os.remove(script)

    print("KORIN's touch processing at cycles=fixed %s, COM1 at %d baud streaming a sliding touch, %d s counts"
          % (args.cycles, BAUD, args.seconds))
    for (name, _), r in zip(CASES, results):
        if isinstance(r, str):
            print("  %-19s %s" % (name, r))
            continue
        print("  %-19s %5d cycles a report  CPU share %4.1f %%  (%d reports, %.0f/s; %d events)"
              % (name, round(r["per_report"]), 100 * r["share"], round(r["reports"]), r["rate"], r["events"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
