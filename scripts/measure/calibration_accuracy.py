#!/usr/bin/env python3
"""Calibration accuracy on the simulated PC: KORIN resident on COM1, NOLDA
calibrates a panel mounted in each of the four orientations with scale and
offset errors up to 10 %, then the resident driver maps touches on a 9 x 9
grid of virtual-screen points. Prints, per panel, the mapping NOLDA stored
and the largest and mean distance between finger and cursor in virtual
screen units (goal: largest at most 2).

  scripts/measure/calibration_accuracy.py [--build DIR]
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="host build folder")
    args = parser.parse_args()
    binary = os.path.join(args.build, "tests", "tools", "tools_tests")
    if not os.path.exists(binary):
        sys.exit(f"{binary} not found: build the host target first")
    run = subprocess.run([binary, "--gtest_filter=NoldaRoad.*"], capture_output=True, text=True)
    lines = [line for line in run.stdout.splitlines() if line.startswith("calibration ")]
    for line in lines:
        print(line)
    if run.returncode != 0 or not lines:
        print(run.stdout[-2000:], file=sys.stderr)
        sys.exit("the calibration run failed")


if __name__ == "__main__":
    main()
