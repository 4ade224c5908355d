#!/usr/bin/env python3
"""DOS tier under a virtual X display: touchdiag operated by touch alone.
KORIN is resident against the controller emulator, which follows the X
pointer over the DOSBox window (touchemu --pointer); xdotool clicks the
window: the Driver Info window is acknowledged, File > Open > COM1 selects
the panel, Tools > Draw Test starts SKETO on COM1, whose "Exit" button is
tapped in its graphics screen (SKETO reads the port itself, then hands it
back to KORIN), Option > Mouse Mode > Drawing Mode switches KORIN to Select
mode, and File > Exit ends touchdiag. Those last two clicks are held until
KORIN's dwell presses the button, as Drawing mode wants it.

Checked: touchdiag's exit code 0, the mode block of the resident KORIN
(MODEBLK) in Select mode with its other values untouched, and korin.ini
saying "Mode = Select".

Skips (exit 77) when Xvfb or xdotool is not installed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_scenario  # noqa: E402
import xdisplay  # noqa: E402

START_SECONDS = 3     # touchdiag shows its Driver Info window
SETTLE_SECONDS = 0.8  # a menu opens or closes after a click
DWELL_HOLD = 2.0      # more than KORIN's 32 resting reports in Drawing mode


def cell(row, column):
    """The window pixel at the middle of a text cell (1-based row and column)."""
    width, height = xdisplay.TEXT_WINDOW
    return ((column - 1) * width // 80 + width // 160, (row - 1) * height // 25 + height // 50)


SKETO_EXIT = (436, 207)  # window pixels inside SKETO's "Exit" button


def sketo_exit(session):
    """Taps SKETO's "Exit" once its graphics screen is up, and waits for
    touchdiag's text screen to come back."""
    session.wait_for_window_size(xdisplay.VGA_WINDOW)
    time.sleep(1)
    session.touch([SKETO_EXIT])
    session.wait_for_window_size(xdisplay.TEXT_WINDOW)


# (what the click does, row, column, held for a dwell, what follows it)
CLICKS = [
    ("acknowledge Driver Info", 16, 40, False),
    ("File", 2, 4, False),
    ("File > Open", 4, 8, False),
    ("File > Open > COM1", 6, 8, False),
    ("Tools", 2, 22, False),
    ("Tools > Draw Test", 6, 30, False, sketo_exit),
    ("Option", 2, 13, False),
    ("Option > Mouse Mode", 4, 20, False),
    ("Mouse Mode > Drawing Mode", 7, 20, False),
    ("File", 2, 4, True),
    ("File > Exit", 5, 8, True),
]

EXPECTED_BLOCK = "mode 1 select 32 click 32 inplace 8 8"


def batch():
    lines = ["KORIN.EXE > C:\\S1.OUT",
             "echo ready > C:\\READY.TXT",
             "TOUCHDIA.EXE"]
    lines += run_scenario.errorlevel_lines("S2.RC")
    lines += ["echo ended > C:\\ENDED.TXT", "MODEBLK.EXE > C:\\S3.OUT"]
    return lines


def check(session):
    failures = []
    if not session.file("ENDED.TXT"):
        return ["touchdiag did not end"]
    code = session.exit_code("S2.RC")
    if code:
        failures.append("touchdiag exit code %d, expected 0" % code)
    block = session.lines("S3.OUT")
    if EXPECTED_BLOCK not in block:
        failures.append("KORIN's mode block: %s, expected %s" % (block, EXPECTED_BLOCK))
    settings = session.lines("KORIN.INI")
    if "Mode = Select" not in settings:
        failures.append("korin.ini lacks \"Mode = Select\"; it holds:\n    " + "\n    ".join(settings))
    return failures


def main():
    args, work = xdisplay.start_test("diag_touch", __doc__, "dos-diag-touch-")
    if work is None:
        return xdisplay.SKIP
    started = time.time()
    failures = []
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, args.dos_bin, args.touchemu, batch(), work,
                                        dosbox=args.dosbox) as session:
                session.find_window()
                session.wait_for_file("READY.TXT")
                time.sleep(START_SECONDS)
                for _, row, column, dwell, *then in CLICKS:
                    session.touch([cell(row, column)], hold=DWELL_HOLD if dwell else 0.3)
                    for step in then:
                        step(session)
                    time.sleep(SETTLE_SECONDS)
                session.wait_for_exit()
                failures = check(session)
    except RuntimeError as e:
        failures.append(str(e))
    return xdisplay.finish_test("diag_touch", failures, started, work)


if __name__ == "__main__":
    sys.exit(main())
