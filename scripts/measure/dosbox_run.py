"""Runs a DOS-tier scenario for a measurement and hands back what each run
step printed (shared by the measurement scripts of this folder)."""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def parser(doc):
    """The options every DOSBox measurement takes: --build DIR, --no-build."""
    p = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--no-build", action="store_true")
    return p


def prepared_build(args):
    """The build directory of parsed options, built first unless --no-build."""
    build_dir = os.path.abspath(args.build)
    if not args.no_build:
        build(build_dir)
    return build_dir


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j%d" % os.cpu_count(), "--target", "touchemu", "dos_build"],
                   check=True, stdout=subprocess.DEVNULL)


def largest_free(text):
    """The largest free block MEMFREE (or a program printing as it does)
    reported: "largest N bytes"."""
    m = re.search(r"largest (\d+) bytes", text or "")
    if not m:
        raise SystemExit("no free-memory figure in:\n%s" % text)
    return int(m.group(1))


def run(scenario, build_dir, name="measure"):
    """The outputs of the scenario's run steps, in order (None when a step left no output)."""
    work_root = tempfile.mkdtemp(prefix="measure-")
    try:
        path = os.path.join(work_root, name + ".json")
        with open(path, "w") as f:
            json.dump(scenario, f)
        result = subprocess.run(
            [sys.executable, os.path.join(ROOT, "tests", "dos", "run_scenario.py"), path, "--keep",
             "--dos-bin", os.path.join(build_dir, "dos", "bin"),
             "--touchemu", os.path.join(build_dir, "emu", "touchemu"), "--work-root", work_root],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        drives = glob.glob(os.path.join(work_root, "dos-%s-*" % name, "c"))
        outputs = []
        runs = sum(1 for s in scenario["steps"] if "run" in s)
        for n in range(1, runs + 1):
            out = None
            if drives:
                for entry in os.listdir(drives[0]):
                    if entry.upper() == "S%d.OUT" % n:
                        with open(os.path.join(drives[0], entry), "rb") as f:
                            out = f.read().decode("latin-1").replace("\r\n", "\n")
            outputs.append(out)
        if result.returncode != 0 and not any(outputs):
            raise RuntimeError("the DOSBox run failed:\n" + result.stdout)
        return outputs
    finally:
        shutil.rmtree(work_root, ignore_errors=True)
