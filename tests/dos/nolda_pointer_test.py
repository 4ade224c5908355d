#!/usr/bin/env python3
"""DOS tier under a virtual X display: the hands-on demo's calibration. The
emulator follows the X pointer over the DOSBox window through a panel that is
mounted turned and off scale (as scripts/run starts it). A tap in MOUSECLI
first shows the error; then xdotool presses, holds and releases the left
button at NOLDA's two targets (from its 640 x 480 VGA screen to the window's
client area). NOLDA must end with exit 0 and write COM1's korin.ini line with
the mapping that undoes the panel, KORIN -i must show it, and afterwards taps
in MOUSECLI must land within one text cell (8 virtual units) of the pointer.

Skips (exit 77) when Xvfb or xdotool is not installed.
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_scenario  # noqa: E402
import xdisplay  # noqa: E402

VGA = xdisplay.VGA_WINDOW  # NOLDA's screen, and the window that shows it
# NOLDA's targets on the 2048 scale: near the lower left, then the upper right.
TARGETS = [(255, 1792), (1792, 255)]
TARGET_HOLD = 2.5  # seconds: 100 samples at the controller's 100 reports/s, and some
TOLERANCE = 8  # virtual units: one text cell
MAPPING_TOLERANCE = 4  # thousandths: a target is touched at a whole pixel, raw values are whole steps
# Taps (window pixels, 640 x 400 in text mode) before and after the calibration.
TAP_BEFORE = (80, 40)
TAPS_AFTER = [(80, 40), (560, 360), (320, 200)]
FAR_OFF = 80  # virtual units the tap before must miss by, or the panel was not off at all

EVENT = re.compile(r"event AX=([0-9A-F]{4}) BX=\d+ CX=(-?\d+) DX=(-?\d+),")
MAPPING_LINE = re.compile(r"^COM1\s*=\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(\d+)\s*$")


def target_pixel(target):
    """The VGA pixel NOLDA draws a target at."""
    return target[0] * VGA[0] // 2048, target[1] * VGA[1] // 2048


def expected_mapping():
    """llX, llY, urX, urY in thousandths and the orientation that undo the
    demo panel: KORIN turns the raw point back, then raw = offset + scale *
    screen."""
    offset, scale = xdisplay.DEMO_PANEL_OFFSET, xdisplay.DEMO_PANEL_SCALE
    low = -offset / scale * 1000 / 2047
    high = (2047 - offset) / scale * 1000 / 2047
    return [low, low, high, high, xdisplay.DEMO_PANEL_ORIENTATION]


def releases(lines):
    """Where MOUSECLI's handler saw the left button released, in order."""
    seen = []
    for line in lines:
        m = EVENT.match(line)
        if m and int(m.group(1), 16) & 4:
            seen.append((int(m.group(2)), int(m.group(3))))
    return seen


def distance(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def check(session):
    failures = []
    before = releases(session.lines("S2.OUT"))
    want = xdisplay.virtual(TAP_BEFORE)
    if len(before) != 1:
        failures.append("before NOLDA: 1 tap gave releases at %s" % before)
    elif distance(before[0], want) < FAR_OFF:
        failures.append("before NOLDA: the tap at %s landed at %s, the panel is not off" % (want, before[0]))

    code = session.exit_code("S3.RC")
    if code:
        failures.append("NOLDA ended with exit code %d:\n    %s" % (code, "\n    ".join(session.lines("S3.OUT"))))
    lines = [m for m in (MAPPING_LINE.match(l.strip()) for l in session.lines("KORIN.INI")) if m]
    if len(lines) != 1:
        failures.append("korin.ini holds %d COM1 mapping lines: %s" % (len(lines), session.lines("KORIN.INI")))
    else:
        got = [int(v) for v in lines[0].groups()]
        want = expected_mapping()
        if got[4] != want[4] or any(abs(g - w) > MAPPING_TOLERANCE for g, w in zip(got[:4], want[:4])):
            failures.append("korin.ini: COM1 = %s, expected about %s" % (got, [round(w) for w in want]))
        shown = "COM1:\tMapping: (%d,%d)-(%d,%d) %d" % tuple(got)
        if shown not in session.lines("S4.OUT"):
            failures.append("KORIN -i does not show %r:\n    %s" % (shown, "\n    ".join(session.lines("S4.OUT"))))

    after = releases(session.lines("S5.OUT"))
    if len(after) != len(TAPS_AFTER):
        failures.append("after NOLDA: %d taps gave releases at %s" % (len(TAPS_AFTER), after))
    else:
        for tap, at in zip(TAPS_AFTER, after):
            if distance(at, xdisplay.virtual(tap)) > TOLERANCE:
                failures.append("after NOLDA: the tap at %s landed at %s" % (xdisplay.virtual(tap), at))
    return failures


def calibrate(session):
    """Waits for NOLDA's VGA screen, then holds the button at each target
    until it has its samples and lifts in between."""
    width, height = session.wait_for_window_size(VGA)
    time.sleep(1)  # the handshake and the first target
    for target in TARGETS:
        x, y = target_pixel(target)
        session.touch([(x * width // VGA[0], y * height // VGA[1])], hold=TARGET_HOLD, step=1)


def main():
    args, work = xdisplay.start_test("pointer calibration", __doc__, "dos-pointer-nolda-")
    if work is None:
        return xdisplay.SKIP
    batch = ["KORIN.EXE > C:\\S1.OUT",
             "echo ready > C:\\READY.TXT",
             "MOUSECLI.EXE 1 60 > C:\\S2.OUT",
             "NOLDA.EXE COM1 > C:\\S3.OUT"]
    batch += run_scenario.errorlevel_lines("S3.RC")
    # NOLDA ends while the finger still rests on its second target; the
    # client starts on a key, once the finger is lifted.
    batch += ["KORIN.EXE -i > C:\\S4.OUT",
              "echo calibrated > C:\\CAL.TXT",
              "choice /n /c:x",
              "MOUSECLI.EXE %d 60 > C:\\S5.OUT" % len(TAPS_AFTER)]
    started = time.time()
    failures = []
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, args.dos_bin, args.touchemu, batch, work, emu_args=xdisplay.DEMO_PANEL,
                                        dosbox=args.dosbox) as session:
                session.find_window()
                session.wait_for_file("READY.TXT")
                time.sleep(2)  # MOUSECLI installs its handler
                session.touch([TAP_BEFORE])
                calibrate(session)
                session.wait_for_file("CAL.TXT")
                session.wait_for_window_size(xdisplay.TEXT_WINDOW)
                session.key("x")
                time.sleep(2)  # MOUSECLI installs its handler
                for tap in TAPS_AFTER:
                    session.touch([tap])
                session.wait_for_exit()
                failures = check(session)
    except RuntimeError as e:
        failures.append(str(e))
    return xdisplay.finish_test("pointer calibration", failures, started, work)


if __name__ == "__main__":
    sys.exit(main())
