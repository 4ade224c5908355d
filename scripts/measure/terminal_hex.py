#!/usr/bin/env python3
"""touchdiag's terminal in its Hex view under a full 9600-baud stream, in
DOSBox with KORIN resident (default cycles=fixed 3000): how long a screen
update takes, and whether any byte is lost on its way into the capture
buffer while the view redraws.

The key feeder opens Tools > Terminal; the emulator's finger taps the Hex
title (which switches the view), rests 3 s, then touches the receive box and
rests there for 10 s at the line's full report rate, then lifts. TERMTIME
(tests/dos/diag), resident between KORIN and touchdiag, times the
terminal's loop from one input poll to the next and counts the bytes KORIN
put into the capture buffer (its COM1 interrupt: the count before and after
KORIN's routine). A loop pass that found bytes is a screen update: its time
runs from the poll before it to the poll after it, so it holds one input
poll on top of the redraw (and TERMTIME's own few instructions and timer
reads on each poll and each received byte). Printed per cycle setting:

- bytes sent in the stream against bytes captured (a difference is lost:
  a UART overrun while interrupts were off, or a full capture buffer), and
  the fullest the buffer was at a poll;
- loop passes without bytes (the poll alone) and screen updates by the
  number of bytes they showed: count, mean and longest time;
- how the update times spread (in TERMTIME's slots of 0.215 ms: an update
  that scrolls the receive box takes longer than one that does not);
- the cost of one more byte in an update (a least-squares line through the
  mean times by bytes shown);
- the Hex rows of the screen copy the key feeder takes before Esc (the last
  bytes shown): whole 5-byte reports, each with its sync byte, or broken.

  scripts/measure/terminal_hex.py [--build DIR] [--no-build] [--cycles 3000[,max]]
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

START_AFTER = 45  # seconds after KORIN's first probe frame: the terminal is open by then
QUIET = 3         # seconds between the tap on the Hex title and the stream
STREAM_SECONDS = 10
RATE = 192        # reports per second: all that 9600 baud carries
BAUD = 9600
ESC_AFTER_TICKS = 1300  # key feeder ticks after the terminal opened: the stream is over by then
TIMER_STEPS_PER_MS = 1193.182
TIME_SLOT_STEPS = 256  # TERMTIME's spread of update times: one slot from each multiple
GROUPS = [(1, 1), (2, 2), (3, 3), (4, 5), (6, 10), (11, 20), (21, 40), (41, 64)]
CLASS_LINE = re.compile(r"bytes (\d+)(\+?) passes (\d+) steps (\d+) longest (\d+)")


def bytes_sent():
    """The stream as the controller model sends it: a report at the touch,
    one per interval while held, and the lift-off report; 5 bytes each."""
    interval = max(10**9 // RATE, 50 * 10**9 // BAUD)
    return 5 * ((STREAM_SECONDS * 10**9 - 1) // interval + 1 + 1)


def hex_bytes(screen):
    """The bytes shown in the receive box (rows 10-21, columns 7-74), in order."""
    rows = [line[1:81] for line in screen.splitlines() if line.startswith("|") and len(line) >= 82]
    if len(rows) != 25:
        return []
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


def ms(steps):
    return steps / TIMER_STEPS_PER_MS


def slope(classes):
    """Milliseconds per byte shown: least squares through every pass of the
    classes with an exact byte count (the last class is "that many or more")."""
    points = [(n, c) for n, c in classes.items() if not c["more"] and c["passes"]]
    total = sum(c["passes"] for _, c in points)
    if total == 0 or len(points) < 2:
        return None
    mean_n = sum(n * c["passes"] for n, c in points) / total
    mean_t = sum(c["steps"] for _, c in points) / total
    sxx = sum(c["passes"] * (n - mean_n) ** 2 for n, c in points)
    sxy = sum((n - mean_n) * (c["steps"] - c["passes"] * mean_t) for n, c in points)
    return ms(sxy / sxx) if sxx else None


def report(timing, screen):
    lines = []
    head = re.search(r"phase (.+?) captured (\d+) shown (\d+) fullest (\d+)", timing or "")
    if not head:
        return ["no result from TERMTIME: %r" % timing]
    if head.group(1) != "done":
        lines.append("TERMTIME did not see the whole stream (%s)" % head.group(1))
    sent, captured = bytes_sent(), int(head.group(2))
    lines.append("stream: %d bytes sent, %d captured, %d lost; %s shown; capture buffer at most %s bytes at a poll"
                 % (sent, captured, sent - captured, head.group(3), head.group(4)))
    classes = {}
    for m in CLASS_LINE.finditer(timing):
        classes[int(m.group(1))] = {"more": m.group(2) == "+", "passes": int(m.group(3)),
                                    "steps": int(m.group(4)), "longest": int(m.group(5))}
    idle = classes.pop(0, None)
    if idle:
        lines.append("loop passes without bytes: %d, mean %.3f ms, longest %.3f ms"
                     % (idle["passes"], ms(idle["steps"] / idle["passes"]), ms(idle["longest"])))
    updates = sum(c["passes"] for c in classes.values())
    if updates:
        steps = sum(c["steps"] for c in classes.values())
        longest_n, longest = max(((n, c["longest"]) for n, c in classes.items()), key=lambda x: x[1])
        lines.append("screen updates: %d, mean %.2f ms, longest %.2f ms (%d%s bytes)"
                     % (updates, ms(steps / updates), ms(longest), longest_n, "+" if classes[longest_n]["more"] else ""))
        for low, high in GROUPS:
            group = [c for n, c in classes.items() if low <= n <= high]
            passes = sum(c["passes"] for c in group)
            if passes:
                label = "%d" % low if low == high else "%d-%d%s" % (low, high, "+" if high == 64 else "")
                lines.append("  %-7s bytes: %6d updates, mean %6.2f ms, longest %6.2f ms"
                             % (label, passes, ms(sum(c["steps"] for c in group) / passes),
                                ms(max(c["longest"] for c in group))))
        spread = re.search(r"update times((?: \d+)+)", timing)
        if spread:
            slots = [int(v) for v in spread.group(1).split()]
            lines.append("  update times (ms): " + ", ".join(
                "%s%.2f: %d" % ("" if n < len(slots) - 1 else ">=", ms(n * TIME_SLOT_STEPS), k)
                for n, k in enumerate(slots) if k))
        per_byte = slope(classes)
        if per_byte is not None:
            lines.append("each byte more in an update: %.3f ms" % per_byte)
    stream = hex_bytes(screen or "")
    if stream:
        whole, broken = breaks(stream)
        lines.append("screen copy: %d bytes in the Hex rows, %d whole reports, %d broken" % (len(stream), whole, broken))
    else:
        lines.append("no screen copy")
    return lines


def measure(cycles, build, script):
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 240,
        "serial": {"1": {"args": ["--baud", str(BAUD)], "script": script}},
        "steps": [{"run": "KORIN.EXE"},
                  {"run": "TERMTIME.EXE"},
                  {"run": "KEYPACE.EXE 18 1C0D t t +%d @011B f e" % ESC_AFTER_TICKS},
                  {"run": "TOUCHDIA.EXE"},
                  {"run": "KEYPACE.EXE show"},
                  {"run": "TERMTIME.EXE show"}],
    }
    try:
        korin, _, _, _, screen, timing = dosbox_run.run(scenario, build, "hex%s" % cycles)
    except RuntimeError as e:
        return ["no result: %s" % str(e).strip().split("\n")[-1]]
    if "Driver installed" not in (korin or ""):
        return ["no result: KORIN did not install"]
    return report(timing, screen)


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default="3000")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)
    handle, script = tempfile.mkstemp(suffix=".txt", prefix="hexview-")
    with os.fdopen(handle, "w") as f:
        f.write("wait %ds\nscreen 640 200\nrate %d\ntouch 300 68\nhold 100ms\nlift\nwait %ds\n"
                "touch 320 120\nhold %ds\nlift\n" % (START_AFTER, RATE, QUIET, STREAM_SECONDS))
    try:
        for c in [c.strip() for c in args.cycles.split(",") if c.strip()]:
            print("cycles=%s" % c)
            for line in measure(c, build, script):
                print("  " + line)
    finally:
        os.remove(script)
    return 0


if __name__ == "__main__":
    sys.exit(main())
