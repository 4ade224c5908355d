#!/usr/bin/env python3
"""DOS tier under a virtual X display: Ctrl-C in a tool and in touchdiag's
terminal. KORIN is resident against the controller emulator; PERIX runs on
COM1 and gets Ctrl+C (xdotool) in its graphics screen, then touchdiag is
started, its terminal opened, Ctrl+C pressed there, the terminal left and
touchdiag ended with File > Exit; last MOUSECLI takes one touch.

Checked: PERIX's exit code 3 with 'f' as the last frame on the wire (after
KORIN's probe, 'H', 'A' and 'e'), touchdiag's exit code 0 after the Ctrl+C, and one press
and one release through KORIN afterwards.

DOSBox 0.74 delivers no Ctrl-Break: neither Ctrl+Pause nor Ctrl+Break nor
Ctrl+Scroll Lock from xdotool reaches INT 1Bh, INT 23h or the keyboard
buffer (checked with a probe that hooked both and watched the buffer), so
Ctrl-Break is tested on the simulated PC only. Ctrl+C arrives as the key
03h, which DOS also takes as a break at its next check.

Skips (exit 77) when Xvfb or xdotool is not installed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_scenario  # noqa: E402
import xdisplay  # noqa: E402

SETTLE_SECONDS = 1.0


def batch():
    return (["KORIN.EXE > C:\\S1.OUT", "echo ready > C:\\READY.TXT", "PERIX.EXE COM1"] +
            run_scenario.errorlevel_lines("PERIX.RC") + ["echo perix > C:\\PERIX.TXT", "TOUCHDIA.EXE"] +
            run_scenario.errorlevel_lines("DIAG.RC") +
            ["echo diag > C:\\DIAG.TXT", "MOUSECLI.EXE 1 60 > C:\\CLIENT.OUT"])


def main():
    args, work = xdisplay.start_test("break", __doc__, "dos-break-")
    if work is None:
        return xdisplay.SKIP
    started = time.time()
    failures = []
    client = []
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, args.dos_bin, args.touchemu, batch(), work,
                                        dosbox=args.dosbox) as session:
                session.find_window()
                session.wait_for_file("READY.TXT")
                session.wait_for_window_size(xdisplay.VGA_WINDOW)
                time.sleep(2)  # PERIX's targets are up
                session.key("ctrl+c")
                session.wait_for_file("PERIX.TXT", 60)
                time.sleep(3)  # touchdiag shows its Driver Info window
                for keys in (["Return"], ["t"], ["t"]):
                    session.key(*keys)
                    time.sleep(SETTLE_SECONDS)
                session.key("ctrl+c")
                time.sleep(SETTLE_SECONDS)
                for keys in (["Escape"], ["f"], ["e"]):
                    session.key(*keys)
                    time.sleep(SETTLE_SECONDS)
                session.wait_for_file("DIAG.TXT", 30)
                time.sleep(2)  # MOUSECLI installs its handler
                session.touch([(320, 200)])
                session.wait_for_exit()
                client = session.lines("CLIENT.OUT")
                code = session.exit_code("PERIX.RC")
                if code != 3:
                    failures.append("PERIX exit code %d, expected 3" % code)
                frames = [line.split(" ")[0] for line in session.emulator.frame_lines() if line.strip()]
                if frames[-4:] != ["H", "A", "e", "f"]:
                    failures.append("frames %s, expected KORIN's and then H A e f" % frames)
                code = session.exit_code("DIAG.RC")
                if code != 0:
                    failures.append("touchdiag exit code %d, expected 0" % code)
                text = " ".join(client)
                if "presses 1" not in text or "releases 1" not in text:
                    failures.append("KORIN did not serve the touch after them")
    except RuntimeError as e:
        failures.append(str(e))
    printed = ["MOUSECLI printed:"] + ["  " + line for line in client]
    return xdisplay.finish_test("break", failures, started, work, printed)


if __name__ == "__main__":
    sys.exit(main())
