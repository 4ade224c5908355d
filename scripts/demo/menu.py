#!/usr/bin/env python3
"""Prints the hands-on demo's scenario for tests/dos/run_scenario.py: KORIN
against the emulator, which follows the X pointer over the DOSBox window with
the given panel options (without them, the demo panel of tests/dos/xdisplay.py;
empty, an ideal panel), then MENU.BAT, which offers the programs that are in
the DOS build's bin folder and comes back after each.
    menu.py DOS_BIN ["PANEL OPTIONS"]
"""
import json
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dos"))
import xdisplay  # noqa: E402

# Key, executable, command, what the menu says. The tools take the port.
PROGRAMS = [
    ("1", "SKETO.EXE", "SKETO COM1", "SKETO      draw test: what the controller reports"),
    ("2", "NOLDA.EXE", "NOLDA COM1", "NOLDA      two-point calibration in KORIN: last, after 5 and 6"),
    ("3", "TDEMO.EXE", "TDEMO 600", "TDEMO      the touch screen as a mouse (a key ends it)"),
    ("4", "TOUCHDIA.EXE", "TOUCHDIA", "touchdiag  diagnostics and settings"),
    ("5", "PERIX.EXE", "PERIX COM1", "PERIX      five-point calibration in the controller: first"),
    ("6", "GRUVEN.EXE", "GRUVEN COM1", "GRUVEN     25-point linearization in the controller, after 5"),
    ("7", "LINZERO.EXE", "LINZERO COM1", "LINZERO    clears the controller's linearization"),
]
QUIT = "0"
# The tour, in the order a technician calibrates (DOS echo lines: no < > |).
TOUR = [
    "Tour: 1 shows the panel's error; 5, then 1: strokes under the finger.",
    "On a bent panel (SUITE_PANEL with --bow 30): 5, 1 bent, 6, 1 straight,",
    "7, 1 bent again. NOLDA (2) comes last: it maps what the controller sends.",
]


def menu(available, panel):
    offered = [p for p in PROGRAMS if p[1] in available]
    keys = "".join(p[0] for p in offered) + QUIT
    lines = ["@echo off", ":menu", "cls",
             "echo Touch the DOSBox window: hold the left mouse button down over it.",
             "echo Panel: %s" % (panel.strip() or "ideal"),
             "echo.", "echo Start a program with its key:", "echo."]
    lines += ["echo   %s  %s" % (key, text) for key, _, _, text in offered]
    lines += ["echo   %s  the DOS prompt" % QUIT, "echo."]
    lines += ["echo %s" % line for line in TOUR]
    lines += ["echo.", "choice /c:%s /n Key:" % keys]
    # CHOICE sets ERRORLEVEL to the key's place; IF ERRORLEVEL means "at
    # least", so the highest comes first.
    for place in range(len(keys), 0, -1):
        lines.append("if errorlevel %d goto k%d" % (place, place))
    lines.append("goto menu")
    for place, (_, _, command, _) in enumerate(offered, 1):
        lines += [":k%d" % place, command, "pause", "goto menu"]
    lines += [":k%d" % len(keys), "echo.", "echo MENU brings the menu back, EXIT closes DOSBox."]
    return "\n".join(lines) + "\n"


def main():
    dos_bin = sys.argv[1]
    panel = sys.argv[2] if len(sys.argv) > 2 else " ".join(xdisplay.DEMO_PANEL)
    available = {e.upper() for e in os.listdir(dos_bin)} if os.path.isdir(dos_bin) else set()
    scenario = {
        "cycles": "max",
        "serial": {"1": {"args": ["--pointer"] + shlex.split(panel)}},
        "files": {"MENU.BAT": menu(available, panel)},
        "steps": [{"run": "KORIN.EXE"}, {"batch": "MENU"}],
    }
    json.dump(scenario, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    sys.exit(main())
