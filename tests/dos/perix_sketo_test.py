#!/usr/bin/env python3
"""DOS tier under a virtual X display: PERIX calibrates the controller, and
SKETO then draws a stroke where the finger went. The emulator's panel is the
miscalibrated one of scripts/run (turned 180 degrees, 95 %, off by 102).
SKETO runs first: a stroke made with the X pointer lands turned half round,
where the raw reports put it. PERIX then runs with scripted touches at its
five targets (tests/dos/scenarios/perix_touches.txt, played from its 'H')
and sends the calibration to the controller. In SKETO again the same stroke
lands under the pointer. Each stroke is read from DOSBox's screenshot: the
red circle SKETO draws where a stroke ends, the green mark where it starts
and the yellow line along it.

Skips (exit 77) when Xvfb or xdotool is not installed.
"""
import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_pixels  # noqa: E402
import xdisplay  # noqa: E402

PERIX_TOUCHES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", "perix_touches.txt")

VGA = xdisplay.VGA_WINDOW  # SKETO's screen, and the window that shows it
# The stroke, VGA pixels: clear of SKETO's buttons and grid crosses, also
# where the turned panel puts it.
STROKE = [(80, 290), (220, 320), (290, 420)]
NEAR = 3  # pixels: a mark this close to where it is expected is there
MISSED = 20  # pixels: the stroke before PERIX is at least this far from the finger


def colour(rgb):
    r, g, b = rgb
    if r > 200 and g > 200 and b < 150:
        return "yellow"
    if g > 120 and r < 80 and b < 80:
        return "green"
    if r > 120 and g < 80 and b < 80:
        return "red"
    return None


def found(picture, at, name, radius=NEAR):
    """Pixels of colour `name` within `radius` of `at`."""
    x0, y0 = at
    count = 0
    for y in range(max(0, y0 - radius), min(picture.height, y0 + radius + 1)):
        for x in range(max(0, x0 - radius), min(picture.width, x0 + radius + 1)):
            if (x - x0) ** 2 + (y - y0) ** 2 <= radius ** 2 and colour(picture.rgb(x, y)) == name:
                count += 1
    return count


def raw_of_pixel(point):
    """Where the panel model reads the pointer at a window pixel (its
    centre), turned and scaled, and where SKETO then draws that raw report."""
    ideal_x = (point[0] + 0.5) * 2048 / VGA[0]
    ideal_y = 2047 - (point[1] + 0.5) * 2048 / VGA[1]
    offset, scale = xdisplay.DEMO_PANEL_OFFSET, xdisplay.DEMO_PANEL_SCALE
    raw = [2047 - round(offset + scale * v) for v in (ideal_x, ideal_y)]
    return raw[0] * VGA[0] // 2048, VGA[1] - raw[1] * VGA[1] // 2048


def stroke_points(path):
    """A few points along each leg of a stroke."""
    points = []
    for (x0, y0), (x1, y1) in zip(path, path[1:]):
        points += [(round(x0 + (x1 - x0) * f), round(y0 + (y1 - y0) * f)) for f in (0.25, 0.5, 0.75)]
    return points


def check_stroke(picture, path, label):
    failures = []
    start, end = path[0], path[-1]
    if found(picture, start, "green") < 2:
        failures.append("%s: no green start mark at %s" % (label, start))
    if found(picture, end, "red", NEAR + 1) < 4:
        failures.append("%s: no red end circle at %s" % (label, end))
    along = [p for p in stroke_points(path) if found(picture, p, "yellow", 2) == 0]
    if along:
        failures.append("%s: no yellow line at %s" % (label, along))
    return failures


def take_stroke(session, target):
    session.wait_for_window_size(VGA)
    time.sleep(1.5)  # SKETO's grid and buttons are up
    session.touch(STROKE, hold=0.3, between=12)
    session.screenshot(target)
    session.key("Escape")


def main():
    args, work = xdisplay.start_test("PERIX then SKETO", __doc__, "dos-perix-sketo-")
    if work is None:
        return xdisplay.SKIP
    batch = ["echo go > C:\\S1.GO",
             "SKETO.EXE COM1",
             "PERIX.EXE COM1 > C:\\S2.OUT",
             "if errorlevel 1 echo failed >> C:\\S2.RC",
             "echo go > C:\\S3.GO",
             "SKETO.EXE COM1"]
    started = time.time()
    failures = []
    before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, args.dos_bin, args.touchemu, batch, work,
                                        emu_args=xdisplay.DEMO_PANEL + ["--script", PERIX_TOUCHES],
                                        dosbox=args.dosbox) as session:
                session.find_window()
                session.wait_for_file("S1.GO")
                take_stroke(session, before)
                session.wait_for_file("S3.GO", seconds=120)
                take_stroke(session, after)
                session.wait_for_exit()
                # DOSBox's shell opens the redirection even when the IF fails.
                failed = [v for v in session.lines("S2.RC") if v.strip()]
                if failed or "OK" not in [line.strip("\a") for line in session.lines("S2.OUT")]:
                    failures.append("PERIX did not end with OK: %s" % session.lines("S2.OUT"))
        turned = [raw_of_pixel(p) for p in STROKE]
        picture = png_pixels.read_png(before)
        failures += check_stroke(picture, turned, "before PERIX (turned)")
        if found(picture, STROKE[-1], "red", MISSED) > 0:
            failures.append("before PERIX: a red circle within %d pixels of the finger's end %s" %
                            (MISSED, STROKE[-1]))
        if math.dist(turned[-1], STROKE[-1]) < MISSED:
            failures.append("the turned stroke ends too near the finger to tell them apart")
        failures += check_stroke(png_pixels.read_png(after), STROKE, "after PERIX")
    except (RuntimeError, ValueError, OSError) as e:
        failures.append(str(e))
    return xdisplay.finish_test("PERIX then SKETO", failures, started, work,
                                details=["pictures: %s, %s" % (before, after)])


if __name__ == "__main__":
    sys.exit(main())
