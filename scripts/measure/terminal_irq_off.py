#!/usr/bin/env python3
"""How long touchdiag's terminal keeps interrupts disabled under a full
19200-baud stream, in DOSBox with KORIN resident (default cycles=fixed
3000), in each of its three views.

IRQOFF (tests/dos/diag), resident between KORIN and touchdiag, puts COM1 at
19200 baud and makes the timer raise a request every 0.43 ms; a request
raised while interrupts are disabled is served when they are enabled again,
so how late each one is served tells the stretches. IRQOFF puts each down
to the code that ended it: touchdiag's own (right after a popf or sti: the
terminal taking the captured bytes), touchdiag right after an INT call's
return (the BIOS keyboard, DOS, KORIN's INT 33h service), touchdiag after
an interrupt routine (KORIN's port interrupt), KORIN, or elsewhere; and it
times every INT 33h call. Only while capture is on. The key feeder opens
Tools > Terminal; the emulator's finger taps the view's title (which
switches the view), rests 3 s, then touches the receive box and rests there
for 10 s at the line's full report rate (384 reports a second), then lifts.

Printed per view: the longest stretch of each kind and how many requests
were served later than 0.3 ms, the INT 33h calls, the earliest request (the
timer interrupt's own entry, included in every figure), and how much of the
receive box the stream filled (from the key feeder's screen copy before
Esc). The figure is the longest of touchdiag's own stretches.

With --before COMMIT the same runs are made with the TOUCHDIA.EXE of that
commit too (built in a temporary folder from `git archive`), the rest of
the build (KORIN, IRQOFF, the key feeder) as it is.

  scripts/measure/terminal_irq_off.py [--build DIR] [--no-build] [--cycles 3000[,max]]
                                      [--views raw,hex,lumora] [--before COMMIT]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

START_AFTER = 45  # seconds after KORIN's first probe frame: the terminal is open by then
QUIET = 3         # seconds between the tap on the view's title and the stream
STREAM_SECONDS = 10
BAUD = 19200
RATE = 384        # reports per second: all that 19200 baud carries
ESC_AFTER_TICKS = 1300  # key feeder ticks after the terminal opened: the stream is over by then
TIMER_STEPS_PER_MS = 1193.182
GOAL_MS = 0.3
# A touch on the first cells of each mode title (row 9) in the 640 x 200 touch script.
VIEWS = {"raw": 68, "hex": 300, "lumora": 540}
KINDS = [("touchdiag-own", "touchdiag's own (after popf/sti)"),
         ("touchdiag-int-return", "touchdiag after an INT call"),
         ("touchdiag-other", "touchdiag after an interrupt routine"),
         ("driver", "in KORIN"),
         ("elsewhere", "elsewhere"),
         ("port-interrupt", "KORIN's port interrupt"),
         ("timer-hook", "IRQOFF's timer hook and the BIOS tick")]
BOX_CELLS = 12 * 68
STRETCH_LINE = re.compile(r"stretch (\S+) requests (\d+) latest (\d+) over (\d+)")


def ms(steps):
    return steps / TIMER_STEPS_PER_MS


def box_cells_used(screen):
    """Cells of the receive box (rows 10-21, columns 7-74) that are not blank."""
    rows = [line[1:81] for line in (screen or "").splitlines() if line.startswith("|") and len(line) >= 82]
    if len(rows) != 25:
        return None
    return sum(1 for row in rows[9:21] for c in row[6:74] if c != " ")


def report(timing, screen):
    head = re.search(r"capture (\w+) ticks (\d+) earliest (\d+) fullest (\d+)", timing or "")
    if not head:
        return None, ["no result from IRQOFF: %r" % timing]
    if head.group(1) != "seen":
        return None, ["the terminal never turned capture on"]
    lines = []
    earliest = int(head.group(3))
    kinds = {m.group(1): (int(m.group(2)), int(m.group(3)), int(m.group(4))) for m in STRETCH_LINE.finditer(timing)}
    for key, label in KINDS:
        requests, latest, over = kinds.get(key, (0, 0, 0))
        lines.append("%-38s longest %6.3f ms, %6d requests, %5d later than %.1f ms"
                     % (label + ":", ms(latest), requests, over, GOAL_MS))
    calls = re.search(r"mouse calls (\d+) longest (\d+)", timing)
    if calls:
        lines.append("INT 33h calls: %s, the longest %.3f ms" % (calls.group(1), ms(int(calls.group(2)))))
    lines.append("timer interrupt entry (earliest request): %.3f ms; terminal open %.1f s"
                 % (ms(earliest), int(head.group(2)) / 18.2))
    lines.append("capture buffer at most %s of 2000 bytes at a request (full: the view does not keep up)"
                 % head.group(4))
    used = box_cells_used(screen)
    lines.append("receive box: %s of %d cells written" % ("?" if used is None else used, BOX_CELLS))
    own = kinds.get("touchdiag-own")
    return (ms(own[1]) if own and own[0] else None), lines


def measure(view, cycles, build, script_dir, touchdiag):
    script = os.path.join(script_dir, "%s.txt" % view)
    with open(script, "w") as f:
        f.write("wait %ds\nscreen 640 200\nrate %d\ntouch %d 68\nhold 100ms\nlift\nwait %ds\n"
                "touch 320 120\nhold %ds\nlift\n" % (START_AFTER, RATE, VIEWS[view], QUIET, STREAM_SECONDS))
    scenario = {
        "cycles": cycles if cycles == "max" else int(cycles),
        "timeout": 300,
        "serial": {"1": {"args": ["--baud", str(BAUD)], "script": script}},
        "steps": [{"run": "KORIN.EXE"},
                  {"run": "KEYPACE.EXE 18 1C0D t t +%d @011B f e" % ESC_AFTER_TICKS},
                  {"run": "IRQOFF.EXE %d" % BAUD},
                  {"run": "TOUCHDIA.EXE"},
                  {"run": "KEYPACE.EXE show"},
                  {"run": "IRQOFF.EXE show"}],
    }
    if touchdiag:
        scenario["copies"] = {"TOUCHDIA.EXE": touchdiag}
    try:
        korin, _, _, _, screen, timing = dosbox_run.run(scenario, build, "irqoff%s%s" % (view, cycles))
    except RuntimeError as e:
        return None, ["no result: %s" % str(e).strip().split("\n")[-1]]
    if "Driver installed" not in (korin or ""):
        return None, ["no result: KORIN did not install"]
    return report(timing, screen)


def build_touchdiag(commit, build, work):
    """TOUCHDIA.EXE of the commit, built with this build's MZ wrapper."""
    source = os.path.join(work, "source")
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", dosbox_run.ROOT, "archive", commit], check=True, stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", source], input=archive.stdout, check=True)
    binary = os.path.join(work, "build")
    subprocess.run(["cmake", "-S", source, "-B", binary, "-DSUITE_TARGET=dos",
                    "-DCMAKE_TOOLCHAIN_FILE=%s" % os.path.join(source, "cmake", "dos-toolchain.cmake"),
                    "-DSUITE_MZWRAP=%s" % os.path.join(build, "cmake", "mzwrap", "mzwrap")],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", binary, "-j6", "--target", "touchdiag"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(binary, "bin", "TOUCHDIA.EXE")


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default="3000")
    parser.add_argument("--views", default="raw,hex,lumora")
    parser.add_argument("--before", metavar="COMMIT", help="also measure the TOUCHDIA.EXE of this commit")
    args = parser.parse_args()
    views = [v.strip().lower() for v in args.views.split(",") if v.strip()]
    unknown = [v for v in views if v not in VIEWS]
    if unknown:
        parser.error("unknown view %s (raw, hex, lumora)" % ", ".join(unknown))
    build = dosbox_run.prepared_build(args)
    work = tempfile.mkdtemp(prefix="irqoff-")
    try:
        touchdiags = [("this build", None)]
        if args.before:
            touchdiags.insert(0, ("at %s" % args.before, build_touchdiag(args.before, build, work)))
        figures = []
        for label, touchdiag in touchdiags:
            for c in [c.strip() for c in args.cycles.split(",") if c.strip()]:
                for view in views:
                    print("touchdiag %s, cycles=%s, %s view:" % (label, c, view.capitalize()))
                    figure, lines = measure(view, c, build, work, touchdiag)
                    for line in lines:
                        print("  " + line)
                    figures.append((label, c, view, figure))
        print("longest stretch with interrupts disabled in the terminal (touchdiag's own), %d baud:" % BAUD)
        for label, c, view, figure in figures:
            print("  touchdiag %s, cycles=%s, %-6s view: %s" % (label, c, view.capitalize(),
                                                                "no result" if figure is None else "%.3f ms" % figure))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
