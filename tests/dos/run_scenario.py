#!/usr/bin/env python3
"""Runs one DOS-tier scenario: the DOS executables in headless DOSBox, the
controller emulator (touchemu) on COM1 and optionally COM2, then checks the
files the batch left on drive C: against the scenario's expectations.

A scenario is a JSON file:

  {
    "cycles": "max" | 3000,              DOSBox cycles (fixed N where results must repeat)
    "machine": "hercules",               DOSBox machine type (default svga_s3)
    "umb": false,                        DOS without upper memory (default: DOSBox's one block)
    "timeout": 60,                       seconds for the whole DOSBox run
    "serial": {                          ports without an entry are disabled
      "1": {"args": ["--baud", "9600"],  extra touchemu options
            "script": "touch.txt",       touch script, relative to the scenario
            "nullmodem": "rxdelay:0"}    more of DOSBox's nullmodem options
    },
    "files": {"KORIN.INI": "text"},      written to C: with CR LF line ends
    "copies": {"TS/X.EXE": "@bin/X.EXE"} more files; @bin/ is the DOS build's bin
    "bin": false,                        leave the build's executables off C:
    "floppy": true,                      the distribution's floppy image as A:
    "drives": ["D"],                     more drives, each an empty folder
    "steps": [
      {"set": "COM1=3F8,4"},             SET line
      {"batch": "MD TS"},                any batch line
      {"run": "KORIN.EXE -t",            a program, its standard output to a file,
       "exit": 0,                        expected exit code (checked when given),
       "output": ["line", ...]}          lines expected in its output, in this order
    ],
    "expect": {
      "files": {"SMOKE.TXT": ["PASS 01 50 0D"]},   lines expected, in this order
      "absent": ["NAME.TXT"],                       files that must not exist
      "frames": {"1": ["J"]},                       frames the emulator received, in this order
      "frames_exact": {"1": ["H", "A", "e"]}        all of them, nothing else
    }
  }

Lines compare without trailing blanks. Every DOS executable of the build is
copied to C:\\ first, unless "bin" is false. Expected and absent files are on
C: unless their name starts with another drive ("D:\\TOUCH\\KORIN.INI").
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

MAX_ERRORLEVEL = 255


def dos_lines(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def read_lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]


def missing_in_order(expected, lines):
    """The expected lines not found as a subsequence of lines."""
    at = 0
    missing = []
    for want in expected:
        want = want.rstrip()
        found = next((i for i in range(at, len(lines)) if lines[i] == want), None)
        if found is None:
            missing.append(want)
        else:
            at = found + 1
    return missing


def host_name(drive, dos_name, drives=None):
    """DOSBox writes files with upper-case names; find one case-insensitively.
    A name with a drive other than C: is looked for in that drive's folder."""
    path = drive
    if len(dos_name) >= 2 and dos_name[1] == ":":
        letter = dos_name[0].upper()
        if letter != "C":
            if not drives or letter not in drives:
                return None
            path = drives[letter]
        dos_name = dos_name[2:].lstrip("\\/")
    for part in dos_name.replace("\\", "/").split("/"):
        try:
            entries = os.listdir(path)
        except OSError:
            return None
        match = next((e for e in entries if e.upper() == part.upper()), None)
        if match is None:
            return None
        path = os.path.join(path, match)
    return path


class Emulator:
    def __init__(self, touchemu, number, setup, scenario_dir, work, quit_after, env=None):
        self.port_file = os.path.join(work, "emu%s.port" % number)
        self.frames = os.path.join(work, "emu%s.frames" % number)
        self.log_path = os.path.join(work, "emu%s.log" % number)
        args = [touchemu, "--port", "0", "--port-file", self.port_file,
                "--frames", self.frames, "--quit-after", str(quit_after)]
        if setup.get("script"):
            args += ["--script", os.path.join(scenario_dir, setup["script"])]
        args += [str(a) for a in setup.get("args", [])]
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        try:
            self.port = self._wait_for_port()
        except RuntimeError:
            self.stop()
            raise

    def _wait_for_port(self):
        deadline = time.time() + 10
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("touchemu exited with %d before listening" % self.process.returncode)
            try:
                with open(self.port_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)  # written once listening
            except (OSError, ValueError):
                pass
            time.sleep(0.02)
        raise RuntimeError("touchemu wrote no port within 10 s")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def frame_lines(self):
        return read_lines(self.frames) if os.path.exists(self.frames) else []


def errorlevel_lines(rc):
    """Batch lines that leave the exit code of the program before them in
    the file `rc` on C:. DOSBox has no %ERRORLEVEL%: a ladder of IF
    ERRORLEVEL lines leaves every threshold reached, the last one is the
    code. A redirection on an IF line creates the file even when false."""
    return ["if errorlevel %d echo %d >> C:\\%s" % (k, k, rc) for k in range(1, MAX_ERRORLEVEL + 1)]


def exit_code(lines):
    """The exit code that the lines of errorlevel_lines' file give."""
    codes = [int(v) for v in lines if v.strip()]
    return codes[-1] if codes else 0


def build_batch(steps, window):
    """The batch file and, per run step, the names of its output and exit code
    files. In a window the programs write to the screen and DOSBox stays."""
    lines = ["@echo off"]
    runs = []
    for step in steps:
        if "set" in step:
            lines.append("SET " + step["set"])
        elif "batch" in step:
            lines.append(step["batch"])
        elif "run" in step:
            n = len(runs) + 1
            out, rc = "S%d.OUT" % n, "S%d.RC" % n
            if window:
                lines.append(step["run"])
                continue
            # Drive C:'s root whatever the current directory is.
            lines.append("%s > C:\\%s" % (step["run"], out))
            lines += errorlevel_lines(rc)
            runs.append((step, out, rc))
        else:
            raise ValueError("unknown step %r" % step)
    if not window:
        lines.append("exit")
    return dos_lines("\n".join(lines) + "\n"), runs


def dosbox_config(drive, cycles, ports, drives=None, floppy=None, machine="svga_s3", nullmodem=None, umb=True):
    serial = {n: "disabled" for n in ("1", "2", "3", "4")}
    for n, port in ports.items():
        options = (nullmodem or {}).get(n)
        serial[n] = "nullmodem server:127.0.0.1 port:%d transparent:1%s" % (port, " " + options if options else "")
    cycles = "max" if cycles == "max" else "fixed %d" % int(cycles)
    # The batch runs from a file: DOSBox's [autoexec] holds only a few lines.
    autoexec = ["mount c \"%s\"" % drive]
    autoexec += ["mount %s \"%s\"" % (letter.lower(), folder) for letter, folder in sorted((drives or {}).items())]
    if floppy:
        autoexec.append("imgmount a \"%s\" -t floppy" % floppy)
    autoexec += ["c:", "RUN.BAT"]
    return "\n".join([
        "[sdl]", "fullscreen=false", "autolock=false",
        "[dosbox]", "machine=%s" % machine, "memsize=16",
        "[cpu]", "core=auto", "cputype=auto", "cycles=%s" % cycles,
        "[mixer]", "nosound=true",
        "[midi]", "mpu401=none", "mididevice=none",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[dos]", "xms=true", "ems=true", "umb=%s" % ("true" if umb else "false"),
        "[serial]",
    ] + ["serial%s=%s" % (n, serial[n]) for n in sorted(serial)] + [
        "[autoexec]",
    ] + autoexec) + "\n"


def run(args):
    with open(args.scenario) as f:
        scenario = json.load(f)
    scenario_dir = os.path.dirname(os.path.abspath(args.scenario))
    name = os.path.splitext(os.path.basename(args.scenario))[0]
    dosbox = shutil.which(args.dosbox)
    if not dosbox:
        print("FAIL %s: dosbox not found (%s)" % (name, args.dosbox))
        return 1
    exes = sorted(e for e in os.listdir(args.dos_bin) if e.upper().endswith(".EXE")) \
        if os.path.isdir(args.dos_bin) else []
    if not exes:
        print("FAIL %s: no DOS executables in %s: has the DOS build run?" % (name, args.dos_bin))
        return 1
    floppy = None
    if scenario.get("floppy"):
        floppy = args.floppy or os.path.join(os.path.dirname(os.path.abspath(args.dos_bin)), "touchsuite.img")
        if not os.path.isfile(floppy):
            print("FAIL %s: no floppy image %s: has the DOS build run?" % (name, floppy))
            return 1

    if args.work_root:
        os.makedirs(args.work_root, exist_ok=True)
    work = tempfile.mkdtemp(prefix="dos-%s-" % name, dir=args.work_root)
    drive = os.path.join(work, "c")
    os.makedirs(drive)
    drives = {}
    for letter in scenario.get("drives", []):
        drives[letter.upper()] = os.path.join(work, letter.lower())
        os.makedirs(drives[letter.upper()])
    for exe in exes if scenario.get("bin", True) else []:
        shutil.copy(os.path.join(args.dos_bin, exe), os.path.join(drive, exe.upper()))
    for dest, src in scenario.get("copies", {}).items():
        src = os.path.join(args.dos_bin, src[5:]) if src.startswith("@bin/") else os.path.join(scenario_dir, src)
        target = os.path.join(drive, dest.upper())
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(src, target)
    for dest, text in scenario.get("files", {}).items():
        target = os.path.join(drive, dest.upper())
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(dos_lines(text).encode("latin-1"))

    window = args.show and bool(os.environ.get("DISPLAY"))
    batch, runs = build_batch(scenario.get("steps", []), window)
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(batch.encode("latin-1"))

    timeout = float(scenario.get("timeout", 60))
    emulators = {}
    failures = []
    started = time.time()
    try:
        for number, setup in sorted(scenario.get("serial", {}).items()):
            emulators[number] = Emulator(args.touchemu, number, setup, scenario_dir, work,
                                         24 * 3600 if window else int(timeout) + 30)
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(dosbox_config(drive, scenario.get("cycles", "max"),
                                  {n: e.port for n, e in emulators.items()}, drives, floppy,
                                  scenario.get("machine", "svga_s3"),
                                  {n: s.get("nullmodem") for n, s in scenario.get("serial", {}).items()},
                                  scenario.get("umb", True)))
        env = dict(os.environ, HOME=work)
        if window:
            # DOSBox 0.74 finds no video driver of its own under Xvfb.
            env.setdefault("SDL_VIDEODRIVER", "x11")
        else:
            env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        command = [dosbox, "-conf", conf] + ([] if window else ["-exit"])
        with open(os.path.join(work, "dosbox.log"), "wb") as log:
            try:
                result = subprocess.run(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                        timeout=None if window else timeout)
                if result.returncode != 0:
                    failures.append("dosbox exited with %d" % result.returncode)
            except subprocess.TimeoutExpired:
                failures.append("dosbox did not finish within %g s" % timeout)
    except RuntimeError as e:
        failures.append(str(e))
    finally:
        for e in emulators.values():
            e.stop()
    elapsed = time.time() - started

    if window:
        shutil.rmtree(work, ignore_errors=True)
        return 0
    if args.show:
        for step, out, _ in runs:
            path = host_name(drive, out)
            print("C:\\>%s" % step["run"])
            print("\n".join(read_lines(path)).rstrip() if path else "(no output)")
        for dos_name in scenario.get("expect", {}).get("files", {}):
            path = host_name(drive, dos_name, drives)
            print("%s:" % dos_name)
            print("\n".join(read_lines(path)).rstrip() if path else "(missing)")

    failures += check(scenario, drive, drives, runs, emulators)
    if failures:
        print("FAIL %s (%.1f s), files kept in %s" % (name, elapsed, work))
        for failure in failures:
            print("  " + failure)
        return 1
    print("PASS %s (%.1f s)" % (name, elapsed))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def check(scenario, drive, drives, runs, emulators):
    failures = []

    def expect_lines(label, dos_name, expected):
        path = host_name(drive, dos_name, drives)
        if path is None:
            failures.append("%s: no file %s" % (label, dos_name))
            return
        lines = read_lines(path)
        missing = missing_in_order(expected, lines)
        if missing:
            failures.append("%s: %s lacks %s; it holds:\n    %s" % (
                label, dos_name, missing, "\n    ".join(lines).rstrip()))

    for step, out, rc in runs:
        label = step["run"]
        if "exit" in step:
            path = host_name(drive, rc)
            code = exit_code(read_lines(path)) if path else 0
            if path is None:
                failures.append("%s: did not run (no %s)" % (label, rc))
            elif code != step["exit"]:
                failures.append("%s: exit code %d, expected %d" % (label, code, step["exit"]))
        if step.get("output"):
            expect_lines(label, out, step["output"])
    expect = scenario.get("expect", {})
    for dos_name, expected in expect.get("files", {}).items():
        expect_lines("expected file", dos_name, expected)
    for dos_name in expect.get("absent", []):
        if host_name(drive, dos_name, drives):
            failures.append("%s exists but should not" % dos_name)
    for number, expected in expect.get("frames", {}).items():
        if number not in emulators:
            failures.append("frames expected on COM%s, which has no emulator" % number)
            continue
        lines = emulators[number].frame_lines()
        missing = missing_in_order(expected, lines)
        if missing:
            failures.append("COM%s: emulator did not receive %s; it got %s" % (number, missing, lines))
    for number, expected in expect.get("frames_exact", {}).items():
        if number not in emulators:
            failures.append("frames expected on COM%s, which has no emulator" % number)
            continue
        lines = [line for line in emulators[number].frame_lines() if line]
        if lines != [line.rstrip() for line in expected]:
            failures.append("COM%s: emulator received %s, expected exactly %s" % (number, lines, expected))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario")
    parser.add_argument("--dos-bin", required=True, help="the DOS build's bin directory")
    parser.add_argument("--touchemu", default="touchemu")
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--floppy", default=None,
                        help="floppy image for scenarios with \"floppy\" (default: touchsuite.img beside --dos-bin)")
    parser.add_argument("--work-root", default=None, help="where the temporary drive C: folders go")
    parser.add_argument("--keep", action="store_true", help="keep the drive C: folder after a pass")
    parser.add_argument("--show", action="store_true",
                        help="with $DISPLAY: a DOSBox window that stays open; without: print the outputs")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
