"""How soon Ctrl-C stops a long simulate() and a long sweep(): SIGINT sent to this process 0.5 s into each, ten times
each, and the time from the signal to the KeyboardInterrupt, with the run after each interrupted one held to the
numbers of one made before any interrupt (the tests hold it to a fresh process's).

    PYTHONPATH=build/python python3 bench/python/interrupt_latency.py    (or .venv/bin/python after make python)
"""

import os
import pathlib
import signal
import statistics
import threading
import time

import numpy as np

import discon

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
TRIES = 10


def latency(call):
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.5, send)
    timer.start()
    try:
        call()
    except KeyboardInterrupt:
        stopped = time.monotonic()
    else:
        raise SystemExit("the call ended before the signal: make it longer")
    timer.join()
    return stopped - sent[0]


def main():
    turbine = discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml")
    parameters = EXAMPLES / "vorn5mw.in"
    reference = discon.simulate(turbine, parameters, 14.0, duration=30.0, turbulence=0.1)
    calls = {
        "simulate, 1e6 s": lambda: discon.simulate(turbine, parameters, EXAMPLES / "wind/step_across_rated.txt",
                                                   duration=1e6),
        "sweep, 3000 winds": lambda: discon.sweep(turbine, parameters, np.linspace(3, 25, 3000)),
    }
    for name, call in calls.items():
        times = []
        for _ in range(TRIES):
            times.append(latency(call))
            assert discon.simulate(turbine, parameters, 14.0, duration=30.0, turbulence=0.1) == reference
        print(f"{name}: signal to KeyboardInterrupt in {statistics.median(times) * 1e3:.2f} ms (median), "
              f"{max(times) * 1e3:.2f} ms (max) over {TRIES}; each next run equal to one before any interrupt")


if __name__ == "__main__":
    main()
