"""The simulator's runs and sweeps, held to discon-sim bit for bit; the GIL and the process-wide controller."""

import faulthandler
import multiprocessing
import os
import threading

import numpy as np
import pytest

import discon
from conftest import EXAMPLES, SIM, run

PARAMETERS = EXAMPLES / "vorn5mw.in"
STEP = EXAMPLES / "wind/step_across_rated.txt"


def simulator(tmp_path, *options):
    """discon-sim in full precision: (exit status, stdout, stderr, the CSV's bytes)."""
    status, out, err = run(SIM, "--full-precision", "--no-plot", "--params", PARAMETERS, "--out", tmp_path, *options)
    csv = tmp_path / ("sweep.csv" if "--sweep" in options else "run.csv")
    return status, out, err, csv.read_bytes() if csv.exists() else b""


@pytest.mark.parametrize("wind, options", [
    (STEP, {"duration": 110.0, "turbulence": 0.1, "seed": 3}),
    (14, {"duration": 30.0, "output_step": 0.1}),
])
def test_simulate_is_discon_sim_bit_for_bit(reference, tmp_path, wind, options):
    arguments = ["--wind", wind]
    for key, value in options.items():
        arguments += ["--" + key.replace("_", "-"), value]
    status, out, _, csv = simulator(tmp_path, *arguments)
    assert status == 0
    result = discon.simulate(reference, PARAMETERS, str(wind) if isinstance(wind, os.PathLike) else wind, **options)
    result.to_csv(tmp_path / "python.csv")
    assert (tmp_path / "python.csv").read_bytes() == csv
    table = np.loadtxt(tmp_path / "run.csv", delimiter=",", skiprows=1)
    assert np.array_equal(result.generator_speed, table[:, 3])
    assert np.array_equal(result.pitch, table[:, 5]) and result.units["pitch"] == "deg"
    # The summary as the simulator prints it, all but the wall time of its first line.
    summary = result.summary.splitlines()
    printed = out.splitlines()
    printed = printed[next(i for i, line in enumerate(printed) if " simulated in " in line):]
    assert printed[1:len(summary)] == summary[1:]
    assert printed[0].split(" simulated in ")[0] == summary[0].split(" simulated in ")[0]
    assert result.settled
    assert result.settling_time == float(printed[0].split(" after ")[1].split(" s ")[0])


def test_wind_samples_fly_as_the_wind_file(reference):
    times, speeds = np.loadtxt(STEP, comments="#", unpack=True)
    from_file = discon.simulate(reference, PARAMETERS, STEP, duration=105.0)
    from_samples = discon.simulate(reference, PARAMETERS, (times, speeds), duration=105.0)
    from_rows = discon.simulate(reference, PARAMETERS, np.column_stack([times, speeds]), duration=105.0)
    for name in from_file.columns:
        assert np.array_equal(from_file[name], from_samples[name])
        assert np.array_equal(from_file[name], from_rows[name])


def test_a_tuning_flies_as_its_written_file(reference, tmp_path):
    tuning = discon.tune(reference)
    tuning.write(tmp_path / "tuned.in")
    direct = discon.simulate(reference, tuning, 14.0, duration=10.0)
    written = discon.simulate(reference, tmp_path / "tuned.in", 14.0, duration=10.0)
    assert np.array_equal(direct.electrical_power, written.electrical_power)


def test_sweep_is_discon_sim_sweep(reference, tmp_path):
    status, _, _, csv = simulator(tmp_path, "--sweep", "6:14:4")
    assert status == 0
    table = np.loadtxt(tmp_path / "sweep.csv", delimiter=",", skiprows=1)
    result = discon.sweep(reference, PARAMETERS, [6, 10, 14])
    for i, name in enumerate(result.columns):
        assert np.array_equal(result[name], table[:, i]), name
    assert result.valid.all() and result.settled.all()
    result.to_csv(tmp_path / "python.csv")
    assert (tmp_path / "python.csv").read_bytes().splitlines()[0] == csv.splitlines()[0]
    assert np.array_equal(np.loadtxt(tmp_path / "python.csv", delimiter=",", skiprows=1), table)


@pytest.mark.parametrize("substeps", [1, 8])
def test_substeps_are_discon_sims(reference, tmp_path, substeps):
    status, _, _, csv = simulator(tmp_path, "--wind", 13, "--duration", 20, "--substeps", substeps)
    assert status == 0
    discon.simulate(reference, PARAMETERS, 13, duration=20.0, substeps=substeps).to_csv(tmp_path / "python.csv")
    assert (tmp_path / "python.csv").read_bytes() == csv


@pytest.mark.parametrize("text", ["0 8\n10 -1\n", "0 8,5\n", "0 8\n0 9\n", "# nothing\n"])
def test_a_bad_wind_file_raises_the_simulators_message(reference, tmp_path, text):
    wind = tmp_path / "wind.txt"
    wind.write_text(text)
    status, _, err, _ = simulator(tmp_path, "--wind", wind)
    assert status == 2
    with pytest.raises(discon.WindError) as raised:
        discon.simulate(reference, PARAMETERS, str(wind))
    assert err == f"discon-sim: {raised.value}\n"


@pytest.mark.parametrize("wind, message", [
    (([0, 10], [8, -1]), 'sample 2: negative wind speed: "-1"'),
    (([0, 0], [8, 9]), "sample 2: time does not rise above the previous line's"),
    (([0, 10], [8, np.nan]), 'sample 2: not a finite number: "nan"'),
    (([0, 10, 20], [8, 9]), "the times and the wind speeds differ in length (3 and 2)"),
])
def test_bad_wind_samples(reference, wind, message):
    with pytest.raises(discon.WindError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        discon.simulate(reference, PARAMETERS, wind)


@pytest.mark.parametrize("arguments, message", [
    ({"wind": 80}, "bad wind 80: expected a steady wind speed from 0 to 70 m/s, a wind file, or (times, speeds)"),
    ({"wind": 8, "duration": 0}, "bad duration 0: expected a time in seconds above 0 and at most 1e6"),
    ({"wind": 8, "turbulence": 1.0}, "bad turbulence 1: expected an intensity from 0 up to"),
    ({"wind": 8, "seed": -1}, "bad seed -1: expected a whole number from 0"),
    ({"wind": 8, "output_step": 0.02}, "bad output_step 0.02: expected a whole multiple of 0.0125 s, at most 1e6 s"),
    ({"wind": 8, "substeps": 0}, "bad substeps 0: expected a whole number from 1 to 1000"),
])
def test_bad_arguments(reference, arguments, message):
    with pytest.raises(discon.InputError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        discon.simulate(reference, PARAMETERS, **arguments)


def test_a_library_that_cannot_be_loaded(reference, tmp_path):
    broken = tmp_path / "broken.so"
    broken.write_text("not a library\n")
    _, _, err, _ = simulator(tmp_path, "--library", broken)
    with pytest.raises(discon.SimulationError) as raised:
        discon.simulate(reference, PARAMETERS, 8.0, library=broken)
    assert err == f"discon-sim: {raised.value}\n"


def test_simulate_releases_the_gil(reference, tmp_path):
    # The run reads its wind from a FIFO, which blocks until this thread opens it for writing: this thread runs
    # while simulate works in the other one only if the GIL is released.
    # With the GIL held the two threads would wait for each other for ever: the watchdog then ends the process.
    fifo = tmp_path / "wind.fifo"
    os.mkfifo(fifo)
    faulthandler.dump_traceback_later(120, exit=True)
    results = []
    worker = threading.Thread(target=lambda: results.append(discon.simulate(reference, PARAMETERS, str(fifo),
                                                                            duration=5.0)))
    worker.start()
    with open(fifo, "w") as wind:
        wind.write("0 9\n5 11\n")
    worker.join()
    faulthandler.cancel_dump_traceback_later()
    assert len(results) == 1
    assert np.array_equal(results[0].wind, discon.simulate(reference, PARAMETERS, ([0, 5], [9, 11])).wind)


def test_runs_in_threads_take_turns_with_the_controller(reference):
    # One loaded controller holds one state: runs at the same time in threads would corrupt each other's unless
    # they took turns. Each threaded run must equal the same run alone.
    winds = [9.0, 12.0, 16.0, 20.0]
    alone = [discon.simulate(reference, PARAMETERS, wind, duration=20.0, turbulence=0.1) for wind in winds]
    together = [None] * len(winds)

    def fly(i):
        together[i] = discon.simulate(reference, PARAMETERS, winds[i], duration=20.0, turbulence=0.1)

    threads = [threading.Thread(target=fly, args=(i,)) for i in range(len(winds))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for single, threaded in zip(alone, together):
        assert np.array_equal(single.torque, threaded.torque)
        assert np.array_equal(single.pitch, threaded.pitch)


def mean_power(wind):
    turbine = discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml")
    return discon.simulate(turbine, PARAMETERS, wind, duration=20.0).electrical_power.mean()


def test_runs_in_parallel_processes(reference):
    winds = [8.0, 11.0, 15.0]
    with multiprocessing.get_context("fork").Pool(len(winds)) as pool:
        parallel = pool.map(mean_power, winds)
    assert parallel == [mean_power(wind) for wind in winds]
