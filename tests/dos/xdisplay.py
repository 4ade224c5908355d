"""DOSBox in a window on a virtual X display (Xvfb), with the controller
emulator following the X pointer over that window (touchemu --pointer), and
the pointer driven by xdotool. Shared by the pointer test of the DOS tier,
scripts/screens and the pointer latency measurement.

    with VirtualDisplay() as display:
        with WindowSession(display, dos_bin, touchemu, batch_lines, work) as s:
            s.wait_for_file("READY.TXT")
            s.touch([(100, 50), (300, 150)])   # press, drag, release (window pixels)
            s.screenshot("start.png")
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_scenario  # noqa: E402

SKIP = 77  # CTest's skip code for the tests that use this module

# DOSBox's window in 80 x 25 text mode (the virtual screen is 640 x 200
# there) and in VGA graphics.
TEXT_WINDOW = (640, 400)
VGA_WINDOW = (640, 480)

# The hands-on demo's panel (scripts/run): mounted turned 180 degrees, 5 %
# small and off by 102 raw units, as touchemu's options.
DEMO_PANEL_ORIENTATION, DEMO_PANEL_SCALE, DEMO_PANEL_OFFSET = 2, 0.95, 102
DEMO_PANEL = ["--orientation", str(DEMO_PANEL_ORIENTATION),
              "--scale", "%g,%g" % (DEMO_PANEL_SCALE, DEMO_PANEL_SCALE),
              "--offset", "%d,%d" % (DEMO_PANEL_OFFSET, DEMO_PANEL_OFFSET)]


def virtual(point):
    """Where a window pixel of the text mode lies on the virtual screen."""
    width, height = TEXT_WINDOW
    return point[0] * 640 // width, point[1] * 200 // height


def missing_x_tools():
    """The X programs a window session needs that are not installed."""
    return [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]


def start_test(name, doc, prefix):
    """The options of a window test (--dos-bin, --touchemu, --dosbox,
    --work-root) and a fresh work folder; the folder is None, after a SKIP
    line, when Xvfb or xdotool is missing."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dos-bin", required=True)
    parser.add_argument("--touchemu", required=True)
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--work-root", default=None)
    args = parser.parse_args()
    missing = missing_x_tools()
    if missing:
        print("SKIP %s: %s not installed (Debian: xvfb, xdotool)" % (name, ", ".join(missing)))
        return args, None
    if args.work_root:
        os.makedirs(args.work_root, exist_ok=True)
    return args, tempfile.mkdtemp(prefix=prefix, dir=args.work_root)


def finish_test(name, failures, started, work, details=()):
    """Prints PASS or FAIL with the failures (and details) and gives the exit
    code; a passed test's work folder goes."""
    elapsed = time.time() - started
    if failures:
        print("FAIL %s (%.1f s), files kept in %s" % (name, elapsed, work))
        for line in list(failures) + list(details):
            print("  " + line)
        return 1
    print("PASS %s (%.1f s)" % (name, elapsed))
    shutil.rmtree(work, ignore_errors=True)
    return 0


class VirtualDisplay:
    """An Xvfb server on a free display number, for as long as the block runs."""

    def __init__(self, size="1024x768x24"):
        self.size = size
        self.process = None
        self.name = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def env(self, **more):
        return dict(os.environ, DISPLAY=self.name, **more)


class WindowSession:
    """A drive C: with the DOS executables and RUN.BAT made of `batch`, the
    emulator on COM1 following the pointer (with `emu_args`), and DOSBox in
    a window on `display` that runs the batch and exits with it."""

    def __init__(self, display, dos_bin, touchemu, batch, work, cycles="max", emu_args=(),
                 extra_serial=None, timeout=180, dosbox="dosbox"):
        self.display = display
        self.work = work
        self.drive = os.path.join(work, "c")
        self.timeout = timeout
        os.makedirs(self.drive, exist_ok=True)
        for exe in os.listdir(dos_bin):
            if exe.upper().endswith(".EXE"):
                shutil.copy(os.path.join(dos_bin, exe), os.path.join(self.drive, exe.upper()))
        with open(os.path.join(self.drive, "RUN.BAT"), "wb") as f:
            f.write(run_scenario.dos_lines("\n".join(["@echo off"] + list(batch) + ["exit"]) + "\n")
                    .encode("latin-1"))
        self.cycles = cycles
        self.emu_args = ["--pointer"] + [str(a) for a in emu_args]
        self.touchemu = touchemu
        self.extra_serial = extra_serial or {}
        self.dosbox_path = shutil.which(dosbox)
        if not self.dosbox_path:
            raise RuntimeError("dosbox not found (%s)" % dosbox)
        self.emulator = None
        self.dosbox = None
        self.window = None
        self.log = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.emulator = run_scenario.Emulator(self.touchemu, "1", {"args": self.emu_args}, self.work, self.work,
                                              self.timeout + 30, env=self.display.env())
        ports = {"1": self.emulator.port}
        ports.update(self.extra_serial)
        conf = os.path.join(self.work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(run_scenario.dosbox_config(self.drive, self.cycles, ports))
        # DOSBox 0.74 needs the x11 video driver named under Xvfb.
        env = self.display.env(SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", HOME=self.work)
        self.log = open(os.path.join(self.work, "dosbox.log"), "wb")
        self.dosbox = subprocess.Popen([self.dosbox_path, "-conf", conf], env=env, cwd=self.work,
                                       stdout=self.log, stderr=subprocess.STDOUT)
        self.started = time.time()

    def __exit__(self, *exc):
        if self.dosbox and self.dosbox.poll() is None:
            self.dosbox.terminate()
            try:
                self.dosbox.wait(5)
            except subprocess.TimeoutExpired:
                self.dosbox.kill()
                self.dosbox.wait()
        if self.emulator:
            self.emulator.stop()
        if self.log:
            self.log.close()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.display.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

    def find_window(self, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            ids = self.xdotool("search", "--name", "^DOSBox").split()
            if ids:
                self.window = ids[0]
                return self.window
            time.sleep(0.2)
        raise RuntimeError("no DOSBox window on %s within %d s" % (self.display.name, seconds))

    def window_size(self):
        """The window's client area in pixels, (0, 0) when it is not known."""
        fields = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", self.window).split()
                      if "=" in line)
        return int(fields.get("WIDTH", 0)), int(fields.get("HEIGHT", 0))

    def wait_for_window_size(self, size, seconds=30):
        """Waits until the window shows a screen of `size` (DOSBox resizes
        it with the video mode: 640 x 480 once a program is in VGA graphics)."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            now = self.window_size()
            if now == tuple(size):
                return now
            if self.dosbox.poll() is not None:
                raise RuntimeError("DOSBox ended before its window was %dx%d" % tuple(size))
            time.sleep(0.1)
        raise RuntimeError("the window stayed %dx%d, not %dx%d, for %d s" % (now + tuple(size) + (seconds,)))

    def file(self, dos_name):
        return run_scenario.host_name(self.drive, dos_name)

    def wait_for_file(self, dos_name, seconds=None):
        """Waits for a file the batch writes on C: (DOSBox shows it at once)."""
        deadline = self.started + (seconds or self.timeout)
        while time.time() < deadline:
            if self.file(dos_name):
                return
            if self.dosbox.poll() is not None:
                raise RuntimeError("DOSBox ended before %s appeared" % dos_name)
            time.sleep(0.1)
        raise RuntimeError("%s did not appear within the time" % dos_name)

    def wait_for_exit(self, seconds=60):
        try:
            return self.dosbox.wait(seconds)
        except subprocess.TimeoutExpired:
            raise RuntimeError("DOSBox did not finish within %d s" % seconds)

    def lines(self, dos_name):
        path = self.file(dos_name)
        return run_scenario.read_lines(path) if path else []

    def exit_code(self, rc):
        """The exit code that run_scenario.errorlevel_lines(rc) left."""
        return run_scenario.exit_code(self.lines(rc))

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)

    def touch(self, path, hold=0.3, step=0.3, between=0):
        """Left button down at the first window pixel of `path`, dragged
        through the others (with `between` evenly spaced points on each
        leg), released at the last."""
        self.move(*path[0])
        self.xdotool("mousedown", 1)
        time.sleep(hold)
        for (x0, y0), (x1, y1) in zip(path, path[1:]):
            for k in range(1, between + 2):
                f = k / (between + 1)
                self.move(round(x0 + (x1 - x0) * f), round(y0 + (y1 - y0) * f))
                time.sleep(step / (between + 1))
        self.xdotool("mouseup", 1)
        time.sleep(step)

    def key(self, *keys):
        """Keys to DOSBox (xdotool names: "x", "Escape", "ctrl+F5")."""
        self.xdotool("key", "--window", self.window, *keys)

    def screenshot(self, target, seconds=10):
        """DOSBox's own screenshot (Ctrl+F5 writes capture/dosbox_NNN.png in
        its working folder), moved to `target`."""
        capture = os.path.join(self.work, "capture")
        before = set(os.listdir(capture)) if os.path.isdir(capture) else set()
        self.key("ctrl+F5")
        deadline = time.time() + seconds
        while time.time() < deadline:
            new = sorted(set(os.listdir(capture)) - before) if os.path.isdir(capture) else []
            if new:
                path = os.path.join(capture, new[0])
                time.sleep(0.3)  # written whole
                os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
                shutil.move(path, target)
                return target
            time.sleep(0.1)
        raise RuntimeError("DOSBox wrote no screenshot within %d s" % seconds)
