#!/usr/bin/env python3
"""Latency from a move of the host pointer to the cursor's new position as
INT 33h function 03h reports it, median and worst over 100 moves, at
cycles=max and at cycles=fixed 3000.

DOSBox runs in a window on a virtual X display (Xvfb) with KORIN on COM1,
where the emulator follows the pointer (touchemu --pointer, ideal panel).
PTRLAT.EXE polls function 03h and sends every new position on COM2 at
115200 baud to this script. With the left button held (xdotool), the
pointer jumps (XWarpPointer) to a new point of the window 100 times; a move's
latency runs from the jump to the arrival of the first position within 8
virtual units of the point. It includes the emulator's look at the pointer
(once per report interval), the report on the 9600-baud line, KORIN's
processing, PTRLAT's polling and its line to the host (about 1 ms).

    scripts/measure/pointer_latency.py [--build DIR] [--no-build] [--moves N]
"""
import ctypes
import os
import random
import socket
import statistics
import sys
import tempfile
import shutil
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402

sys.path.insert(0, os.path.join(dosbox_run.ROOT, "tests", "dos"))
import xdisplay  # noqa: E402

TOLERANCE = 8       # virtual units
MOVE_TIMEOUT = 2.0  # seconds for one move to show
CYCLES = ["max", 3000]


class PositionLine:
    """The TCP server on COM2's nullmodem: collects PTRLAT's lines "X Y B"
    with their arrival times."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.lines = []  # (time, text)
        self.cond = threading.Condition()
        self.conn = None
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        conn, _ = self.listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.conn = conn
        pending = b""
        while True:
            data = conn.recv(4096)
            if not data:
                return
            now = time.monotonic()
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                with self.cond:
                    self.lines.append((now, line.decode("latin-1").strip()))
                    self.cond.notify_all()

    def wait(self, match, since_index, seconds):
        """The time of the first line from since_index on that `match`es, or None."""
        deadline = time.monotonic() + seconds
        with self.cond:
            i = since_index
            while True:
                while i < len(self.lines):
                    at, text = self.lines[i]
                    i += 1
                    if match(text):
                        return at
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def send(self, data):
        if self.conn:
            self.conn.sendall(data)

    def close(self):
        if self.conn:
            self.conn.close()
        self.listener.close()


class Warp:
    """XWarpPointer through Xlib: the jump is done when XSync returns."""

    def __init__(self, display_name, window):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display_name)
        self.window = int(window)

    def to(self, x, y):
        self.x.XWarpPointer(self.display, 0, self.window, 0, 0, 0, 0, x, y)
        self.x.XSync(self.display, 0)
        return time.monotonic()

    def close(self):
        self.x.XCloseDisplay(self.display)


def targets(count):
    """Window pixels, each far from the one before, the same every run."""
    rng = random.Random(33)
    points, last = [], (320, 200)
    while len(points) < count:
        p = (rng.randrange(16, 624), rng.randrange(16, 384))
        if abs(p[0] - last[0]) > 40 or abs(p[1] - last[1]) > 40:
            points.append(p)
            last = p
    return points


def shows(point):
    want = xdisplay.virtual(point)

    def match(text):
        parts = text.split()
        if len(parts) != 3 or not all(p.lstrip("-").isdigit() for p in parts):
            return False
        x, y, _ = map(int, parts)
        return abs(x - want[0]) <= TOLERANCE and abs(y - want[1]) <= TOLERANCE
    return match


def measure(build_dir, cycles, moves):
    line = PositionLine()
    work = tempfile.mkdtemp(prefix="latency-")
    batch = ["KORIN.EXE > C:\\S1.OUT", "PTRLAT.EXE 600 > C:\\S2.OUT"]
    try:
        with xdisplay.VirtualDisplay() as display:
            with xdisplay.WindowSession(display, os.path.join(build_dir, "dos", "bin"),
                                        os.path.join(build_dir, "emu", "touchemu"), batch, work, cycles=cycles,
                                        extra_serial={"2": line.port}, timeout=300) as session:
                window = session.find_window()
                if line.wait(lambda t: t.endswith("ready"), 0, 120) is None:  # after KORIN's probe frames
                    raise RuntimeError("PTRLAT did not start; KORIN said: %s" % session.lines("S1.OUT"))
                warp = Warp(display.name, window)
                try:
                    start = (320, 200)
                    warp.to(*start)
                    session.xdotool("mousedown", 1)
                    line.wait(shows(start), 0, 5)
                    latencies, lost = [], 0
                    for point in targets(moves):
                        with line.cond:
                            index = len(line.lines)
                        moved = warp.to(*point)
                        seen = line.wait(shows(point), index, MOVE_TIMEOUT)
                        if seen is None:
                            lost += 1
                        else:
                            latencies.append(seen - moved)
                        time.sleep(0.02)
                    session.xdotool("mouseup", 1)
                finally:
                    warp.close()
                line.send(b"Q")
                session.wait_for_exit(60)
    finally:
        line.close()
        shutil.rmtree(work, ignore_errors=True)
    return latencies, lost


def main():
    p = dosbox_run.parser(__doc__)
    p.add_argument("--moves", type=int, default=100)
    args = p.parse_args()
    missing = xdisplay.missing_x_tools()
    if missing:
        print("pointer latency: %s not installed" % ", ".join(missing))
        return 1
    build_dir = dosbox_run.prepared_build(args)
    print("pointer move to INT 33h 03h position, %d moves" % args.moves, flush=True)
    for cycles in CYCLES:
        try:
            latencies, lost = measure(build_dir, cycles, args.moves)
        except RuntimeError as e:
            print("cycles=%s: %s" % (cycles, e))
            return 1
        label = "cycles=%s" % (cycles if cycles == "max" else "fixed %d" % cycles)
        if not latencies:
            print("%-20s no move showed (%d lost)" % (label, lost))
            continue
        print("%-20s median %6.1f ms  worst %6.1f ms  (%d moves%s)" % (
            label, statistics.median(latencies) * 1000, max(latencies) * 1000, len(latencies),
            ", %d not shown within %.0f s" % (lost, MOVE_TIMEOUT) if lost else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
