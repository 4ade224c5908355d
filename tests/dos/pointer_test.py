#!/usr/bin/env python3
"""DOS tier under a virtual X display: KORIN against the controller emulator,
which follows the X pointer over the DOSBox window (touchemu --pointer), and
MOUSECLI as the INT 33h client. xdotool presses, drags and releases the left
button over the window; the client's events must follow: one press and one
release per touch, the cursor (as function 03h answers inside the handler)
within one text cell (8 virtual units) of every point of the path, the button
down in between, and nothing for a click beside the window.

Skips (exit 77) when Xvfb or xdotool is not installed.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdisplay  # noqa: E402

TOLERANCE = 8  # virtual units: one text cell
# Window pixels (640 x 400 in text mode): press at the first, drag through the
# rest, release at the last.
TOUCHES = [
    [(80, 40)],
    [(320, 200), (500, 100), (600, 380)],
    [(3, 3)],
    [(636, 396), (100, 300)],
]
BESIDE_THE_WINDOW = (700, 100)  # the virtual display is wider than the window

EVENT = re.compile(r"event AX=([0-9A-F]{4}) BX=\d+ CX=-?\d+ DX=-?\d+, 03h: AX=\d+ BX=(\d+) CX=(-?\d+) DX=(-?\d+)")


def near(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE


def check(lines):
    """What is wrong with MOUSECLI's output for TOUCHES; empty when right."""
    events = []
    for line in lines:
        m = EVENT.match(line)
        if m:
            events.append((int(m.group(1), 16), int(m.group(2)), (int(m.group(3)), int(m.group(4)))))
    failures = []
    touches = []  # the events of each touch, from its press to its release
    current = None
    for mask, buttons, at in events:
        if mask & 2:
            current = []
            touches.append(current)
        if current is not None:
            current.append((mask, buttons, at))
        if mask & 4:
            current = None
    if len(touches) != len(TOUCHES):
        return ["%d touches made %d presses" % (len(TOUCHES), len(touches))]
    for n, (path, seen) in enumerate(zip(TOUCHES, touches), 1):
        release = seen[-1]
        if not release[0] & 4:
            failures.append("touch %d: no release" % n)
            continue
        held = seen[1:-1]
        for point in path:
            want = xdisplay.virtual(point)
            if not any(near(at, want) and buttons & 1 for _, buttons, at in held):
                failures.append("touch %d: no position near %s with the button down; saw %s" %
                                (n, want, [at for _, _, at in held]))
        if not near(release[2], xdisplay.virtual(path[-1])) or release[1] & 1:
            failures.append("touch %d: released at %s buttons %d, expected near %s buttons 0" %
                            (n, release[2], release[1], xdisplay.virtual(path[-1])))
    if "releases %d last at" % len(TOUCHES) not in " ".join(lines):
        failures.append("release count is not %d" % len(TOUCHES))
    return failures


def main():
    args, work = xdisplay.start_test("pointer", __doc__, "dos-pointer-")
    if work is None:
        return xdisplay.SKIP
    batch = ["KORIN.EXE > C:\\S1.OUT",
             "echo ready > C:\\READY.TXT",
             "MOUSECLI.EXE %d 60 > C:\\S2.OUT" % len(TOUCHES)]
    started = time.time()
    failures = []
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, args.dos_bin, args.touchemu, batch, work,
                                        dosbox=args.dosbox) as session:
                session.find_window()
                session.wait_for_file("READY.TXT")
                time.sleep(2)  # MOUSECLI installs its handler
                for n, path in enumerate(TOUCHES):
                    if n == len(TOUCHES) - 1:
                        session.touch([BESIDE_THE_WINDOW])
                    session.touch(path)
                session.wait_for_exit()
                output = session.lines("S2.OUT")
    except RuntimeError as e:
        failures.append(str(e))
        output = []
    if not failures:
        failures = check(output)
    printed = ["MOUSECLI printed:"] + ["  " + line for line in output]
    return xdisplay.finish_test("pointer", failures, started, work, printed)


if __name__ == "__main__":
    sys.exit(main())
