#!/usr/bin/env python3
"""Reports lost by the resident KORIN while a DOS program holds interrupts
off: the stream of lost_reports.py (touch reports on COM1 at 19200 baud for
30 s, all the line carries) while LOSSMTR, which counts them, holds
interrupts off for 4 ms at the start of every 20 ms. Runs once with COM1's
FIFO as KORIN leaves it (DOSBox's UART answers as a 16550A: on) and once
with FIFOSTAT turning it off behind KORIN, and prints sent against
processed for each. DOSBox's nullmodem is given rxdelay:0: by default it
holds a byte back while the UART has not taken the one before (seen here:
with the FIFO off no report was lost and the capture never held more than
2 bytes), which a wire does not do.

  scripts/measure/held_interrupts.py [--build DIR] [--no-build] [--cycles max,3000] [--hold 4] [--period 20]
"""
import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
import lost_reports  # noqa: E402

FIFO_STATES = (("on", "FIFOSTAT.EXE"), ("off", "FIFOSTAT.EXE OFF"))
NULLMODEM = "rxdelay:0"


def main():
    parser = dosbox_run.parser(__doc__)
    parser.add_argument("--cycles", default="max,3000")
    parser.add_argument("--hold", type=int, default=4, help="ms with interrupts off")
    parser.add_argument("--period", type=int, default=20, help="ms from one hold to the next")
    args = parser.parse_args()
    build = dosbox_run.prepared_build(args)

    script = lost_reports.write_stream_script()
    sent = lost_reports.reports_sent()
    runs = [(c.strip(), fifo, program) for c in args.cycles.split(",") if c.strip() for fifo, program in FIFO_STATES]
    meter_args = " %d %d" % (args.hold, args.period)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
            results = list(pool.map(
                lambda r: lost_reports.measure(r[0], build, script, 1, between=[r[2]], meter_args=meter_args,
                                               nullmodem=NULLMODEM), runs))
    finally:
        os.remove(script)

    print("reports sent on COM1: %d (%d/s at %d baud for %d s, and the lift-off); interrupts held off %d ms "
          "in every %d ms" % (sent, lost_reports.RATE, lost_reports.BAUD, lost_reports.STREAM_SECONDS,
                               args.hold, args.period))
    for (cycles, fifo, _), (processed, note) in zip(runs, results):
        if processed is None:
            print("  cycles=%-6s FIFO %-3s  %s" % (cycles, fifo, note))
        else:
            print("  cycles=%-6s FIFO %-3s  processed %6d  lost %6d  (%s)" % (cycles, fifo, processed, sent - processed,
                                                                            note))
    return 0


if __name__ == "__main__":
    sys.exit(main())
