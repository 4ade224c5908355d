#!/usr/bin/env python3
"""Accuracy after each controller tool, on the simulated PC: for the demo
panel of scripts/run (turned 180 degrees, 95 % scale, offset 102), that panel
with a bow (touchemu --bow 30) and with a pincushion (--pincushion 40), on
new and old firmware, KORIN resident with its default mapping, then PERIX,
GRUVEN and LINZERO run in turn against the emulator's firmware with a finger
on their targets. Prints after each stage the largest and mean distance from
finger to report (raw units) on the centres of a 9 x 9 division of the
targets' area (102..1944), and after PERIX and GRUVEN the distance from
finger to KORIN's cursor (virtual units). Goals: after PERIX on the linear
panel at most 3, after GRUVEN on the bowed panel at most 4, with KORIN at
most 2.

  scripts/measure/controller_accuracy.py [--build DIR]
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
    binary = os.path.join(args.build, "tests", "road", "accuracy_table")
    if not os.path.exists(binary):
        sys.exit(f"{binary} not found: build the host target first")
    run = subprocess.run([binary], capture_output=True, text=True)
    print(run.stdout, end="")
    if run.returncode != 0:
        print(run.stderr, file=sys.stderr, end="")
        sys.exit("the accuracy run failed")


if __name__ == "__main__":
    main()
