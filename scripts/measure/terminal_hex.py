#!/usr/bin/env python3
"""Whether touchdiag's terminal loses bytes in its Hex view under a full
9600-baud stream: in DOSBox with KORIN resident, the key feeder opens
Tools > Terminal, the emulator's finger lands on the Hex title (which
switches the view) and rests there for 10 s at the line's full report rate,
then lifts; the key feeder takes a copy of the screen afterwards. The Hex
rows of the copy (the last 264 bytes shown) must be whole 5-byte reports,
each starting with its sync byte; a report broken in between means bytes
were lost on the way (UART overrun while interrupts were off, or capture).

  scripts/measure/terminal_hex.py [--build DIR] [--no-build] [--cycles 3000,max]
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

START_AFTER = 45  # seconds after KORIN's first probe frame: the terminal is open by then
STREAM_SECONDS = 10
RATE = 192        # reports per second: all that 9600 baud carries


def hex_bytes(screen):
    """The bytes shown in the receive box (rows 10-21, columns 7-74), in order."""
    rows = [line[1:81] for line in screen.splitlines() if line.startswith("|") and len(line) >= 82]
    if len(rows) != 25:
        raise SystemExit("no screen copy:\n%s" % screen)
    found = []
    for row in rows[9:21]:
        found += [int(t, 16) for t in re.findall(r"\b[0-9A-F]{2}\b", row[6:74])]
    return found


def breaks(stream):
    """Whole reports in the stream and the places where one is broken."""
    whole, broken, i = 0, 0, 0
    while i < len(stream) and stream[i] < 0x80:
        i += 1  # the first row may start inside a report
    while i + 5 <= len(stream):
        report = stream[i:i + 5]
        if report[0] >= 0x80 and all(b < 0x80 for b in report[1:]):
            whole += 1
            i += 5
            continue
        broken += 1
        i += 1
        while i < len(stream) and stream[i] < 0x80:
            i += 1
    return whole, broken


def measure(cycles, build, script):
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 240,
        "serial": {"1": {"args": ["--baud", "9600"], "script": script}},
        "steps": [{"run": "KORIN.EXE"},
                  {"run": "KEYPACE.EXE 18 1C0D t t +900 @011B f e"},
                  {"run": "TOUCHDIA.EXE"},
                  {"run": "KEYPACE.EXE show"}],
    }
    try:
        korin, _, _, screen = dosbox_run.run(scenario, build, "hex%s" % cycles)
    except RuntimeError as e:
        return "no result: %s" % str(e).strip().split("\n")[-1]
    if "Driver installed" not in (korin or ""):
        return "no result: KORIN did not install"
    stream = hex_bytes(screen or "")
    whole, broken = breaks(stream)
    return "%d bytes shown: %d whole reports, %d broken" % (len(stream), whole, broken)


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default="3000,max")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="hexview-")
    with os.fdopen(handle, "w") as f:
        f.write("wait %ds\nscreen 640 200\nrate %d\ntouch 300 68\nhold %ds\nlift\n" % (START_AFTER, RATE, STREAM_SECONDS))
    try:
        for c in [c.strip() for c in args.cycles.split(",") if c.strip()]:
            print("cycles=%-5s %s" % (c, measure(c, build, script)))
    finally:
        os.remove(script)
    return 0


if __name__ == "__main__":
    sys.exit(main())
