"""The package as a scientific-Python user meets it: values that copy and pickle, quiet calls, Ctrl-C, the argument
forms and their type errors, one naming scheme and one exception hierarchy."""

import concurrent.futures
import copy
import multiprocessing
import os
import pickle
import re
import signal
import subprocess
import sys
import threading
import time
import warnings

import numpy as np
import pytest

import discon
from conftest import CHECK, EXAMPLES, ROOT, TEST_DATA

PARAMETERS = EXAMPLES / "vorn5mw.in"
STEP = EXAMPLES / "wind/step_across_rated.txt"
BREEZE = ROOT / "tests/data/openfast/breeze10.fst"
WINDS = [6.0, 11.0, 16.0]


@pytest.fixture(scope="module")
def tuning(reference):
    return discon.tune(reference, pitch_natural_frequency=0.5)


@pytest.fixture(scope="module")
def results(reference, tuning, tmp_path_factory):
    """One of each result type."""
    return {
        "deck": discon.write_openfast(BREEZE, tuning, tmp_path_factory.mktemp("deck") / "deck"),
        "turbine": reference,
        "tuning": tuning,
        "run": discon.simulate(reference, tuning, STEP, duration=105.0, turbulence=0.05),
        "sweep": discon.sweep(reference, tuning, WINDS),
        "check": discon.check(TEST_DATA / "check_misspelt.in", reference),
        "bound": discon.read_parameters(PARAMETERS),
        "performance": reference.performance,
        "operating points": tuning.operating_points,
    }


@pytest.mark.parametrize("kind", ["turbine", "tuning", "run", "sweep", "check", "bound", "performance",
                                  "operating points", "deck"])
def test_every_result_pickles_and_copies_by_value(results, kind):
    value = results[kind]
    for copied in (pickle.loads(pickle.dumps(value)), copy.deepcopy(value), copy.copy(value)):
        assert copied == value and type(copied) is type(value)
    assert repr(pickle.loads(pickle.dumps(value))) == repr(value)


def test_a_pickled_turbine_needs_no_file(reference, reference_copy, tmp_path):
    turbine = discon.Turbine.from_yaml(reference_copy)
    tuned = discon.tune(turbine)
    data = pickle.dumps(turbine)
    for name in ("vorn5mw.yaml", "vorn5mw-cp.txt"):
        (tmp_path / name).unlink()
    loaded = pickle.loads(data)
    assert loaded == reference
    tuning = pickle.loads(pickle.dumps(discon.tune(loaded)))
    assert tuning == tuned and tuning.parameter_text == tuned.parameter_text


def power_curve(turbine, tuning):
    return discon.sweep(turbine, tuning, WINDS)


def test_a_process_pool_sweep_equals_the_serial_one(reference, tuning):
    serial = discon.sweep(reference, tuning, WINDS)
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        parallel = list(pool.map(power_curve, [reference, reference], [tuning, tuning]))
    assert parallel == [serial, serial]


def test_from_dict_to_dict_and_replace(reference):
    values = reference.to_dict()
    assert discon.Turbine.from_dict(values) == reference
    assert discon.Turbine.from_dict(values).path is None
    values["operation"]["rated_power"] = 6e6
    values["controller"]["pitch_damping"] = 0.8
    assert discon.Turbine.from_dict(values) == reference.replace(rated_power=6e6, operation={}, pitch_damping=0.8)
    changed = reference.replace(max_pitch=1.4, name="VORN 5MW, 80 deg")
    assert changed.description["limits"]["max_pitch"] == 1.4 and changed.name == "VORN 5MW, 80 deg"
    assert changed.path is None and reference.description["limits"]["max_pitch"] != 1.4
    table = reference.performance
    scaled = reference.replace(performance=discon.Performance(table.tsr, table.pitch, 0.9 * table.cp, cq=table.cq))
    assert np.array_equal(scaled.performance.cp, 0.9 * table.cp)
    with pytest.raises(TypeError, match="does not support item assignment"):
        reference.description["operation"]["rated_power"] = 1.0
    for table in (reference.performance, pickle.loads(pickle.dumps(reference.performance))):
        with pytest.raises(ValueError, match="read-only"):
            table.cp[0, 0] = 1.0


@pytest.mark.parametrize("changes, message", [
    ({"radius": -1.0}, r"^replace\(\): rotor.radius: -1 is out of range"),
    ({"pitch_damping": -1}, r"^replace\(\): controller.pitch_damping: -1 is out of range: it must be positive"),
    ({"cut_out_wind": 2.0}, r"^replace\(\): operation.cut_out_wind"),
    ({"performance": discon.Performance([3, 2], [0, 1], [[0.1, 0.2], [0.3, 0.4]])},
     r"^replace\(\): performance: .*"),
])
def test_replace_is_checked_as_a_file(reference, changes, message):
    with pytest.raises(discon.DescriptionError, match=message):
        reference.replace(**changes)


def test_runs_are_quiet_and_keep_what_the_controller_printed(reference, tmp_path):
    # The controller prints at the C level: a child process's standard output shows whether anything got through.
    script = ("import discon, sys\n"
              f"t = discon.Turbine.from_yaml({str(EXAMPLES / 'vorn5mw.yaml')!r})\n"
              f"run = discon.simulate(t, {str(PARAMETERS)!r}, 12.0, duration=5.0)\n"
              f"discon.sweep(t, {str(PARAMETERS)!r}, [9.0])\n"
              f"discon.check({str(PARAMETERS)!r})\n"
              f"try:\n    discon.simulate(t, {str(TEST_DATA / 'params_missing_keys.in')!r}, 8.0, duration=1.0)\n"
              f"except discon.SimulationError as error:\n    pass\n"
              f"print('log:', repr(run.log))\n"
              f"discon.simulate(t, {str(PARAMETERS)!r}, 12.0, duration=5.0, show_output=True)\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    quiet, shown = done.stdout.decode().split("log: ")
    assert quiet == ""
    log = eval(shown.splitlines()[0])
    assert log.startswith("Reading parameter file:") and "Baseline controller" in log
    assert shown.split("\n", 1)[1] == log


def test_warnings_go_through_the_warnings_module(reference):
    # The two-parameter schedule misses the design at the ends of the range; the table follows it, quietly.
    with pytest.warns(discon.DisconWarning, match="natural frequency"):
        tuning = discon.tune(reference, schedule="theta_K")
    assert tuning.warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert not discon.tune(reference).warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        discon.simulate(reference, PARAMETERS, 12.0, duration=2.0)


def interrupt_after(delay):
    """Sends SIGINT to this process after delay seconds; returns the list the time it was sent goes into."""
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(delay, send)
    timer.start()
    return sent, timer


@pytest.mark.parametrize("call", ["simulate", "sweep"])
def test_ctrl_c_stops_a_long_run_and_leaves_the_module_usable(reference, call):
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach the main thread only")
    # About a minute of work, if nothing stopped it.
    long_call = {"simulate": lambda: discon.simulate(reference, PARAMETERS, STEP, duration=1e6),
                 "sweep": lambda: discon.sweep(reference, PARAMETERS, np.linspace(3, 25, 1500))}[call]
    sent, timer = interrupt_after(0.5)
    with pytest.raises(KeyboardInterrupt):
        long_call()
    stopped = time.monotonic()
    timer.join()
    # Well before the end of the run; the latency itself is measured in the package's benchmark script.
    assert sent and stopped - sent[0] < 2.0
    after = discon.simulate(reference, PARAMETERS, STEP, duration=110.0, turbulence=0.1, seed=3)
    fresh = subprocess.run([sys.executable, "-c", (
        "import discon, pickle, sys\n"
        f"t = discon.Turbine.from_yaml({str(EXAMPLES / 'vorn5mw.yaml')!r})\n"
        f"run = discon.simulate(t, {str(PARAMETERS)!r}, {str(STEP)!r}, duration=110.0, turbulence=0.1, seed=3)\n"
        "sys.stdout.buffer.write(pickle.dumps(run))\n")], capture_output=True, env=os.environ)
    assert fresh.returncode == 0, fresh.stderr.decode()
    from_fresh = pickle.loads(fresh.stdout)
    assert all(np.array_equal(after[name], from_fresh[name]) for name in after.columns)


def test_units_names_and_tables(results, tmp_path):
    run, table = results["run"], results["sweep"]
    assert run.units["generator_speed"] == "rad/s" and run.units["rotor_speed"] == "rpm"
    assert set(run.units) == set(run.columns) and run.generator_speed is run["generator_speed"]
    points = results["tuning"].operating_points
    assert points.units["generator_speed"] == "rad/s" and len(points.generator_speed) == len(points)
    assert repr(table).startswith("Sweep(6 to 16 m/s: 3 rows; wind [m/s], electrical_power [W]")
    assert repr(run).startswith("Run(wind file ") or repr(run).startswith(f"Run({run.label}: 2101 rows; time [s]")
    points.to_csv(tmp_path / "points.csv")
    header = (tmp_path / "points.csv").read_text().splitlines()[0]
    assert header.startswith("wind [m/s],") and "generator speed [rad/s]" in header
    assert np.array_equal(np.loadtxt(tmp_path / "points.csv", delimiter=",", skiprows=1)[:, 0], points.wind)
    results["check"].to_csv(tmp_path / "findings.csv")
    assert (tmp_path / "findings.csv").read_text().splitlines()[0] == "severity,line,key,message"


def test_to_dataframe(results, monkeypatch):
    run = results["run"]
    try:
        import pandas
    except ImportError:
        pass
    else:
        assert isinstance(run.to_dataframe(), pandas.DataFrame)
        frame = run.to_dataframe()
        assert list(frame.columns) == list(run.columns) and frame.attrs["units"] == run.units
        assert np.array_equal(frame["pitch"].to_numpy(), run.pitch)
        assert list(results["check"].to_dataframe().columns) == ["severity", "line", "key", "message"]
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match=r"to_dataframe\(\) needs pandas, which this Python .* does not have"):
        run.to_dataframe()


def test_the_exceptions_share_one_base(reference, tmp_path):
    assert all(issubclass(error, discon.Error) for error in (
        discon.MissingFileError, discon.InputError, discon.DescriptionError, discon.TuningError, discon.WindError,
        discon.DeckError, discon.ParameterFileError, discon.SimulationError))
    assert issubclass(discon.ParameterFileError, discon.DeckError) and issubclass(discon.DeckError, ValueError)
    assert issubclass(discon.MissingFileError, FileNotFoundError)
    assert all(issubclass(error, ValueError) for error in (discon.InputError, discon.DescriptionError,
                                                           discon.TuningError, discon.WindError))
    for call in (lambda: discon.Turbine.from_yaml(tmp_path / "nope.yaml"),
                 lambda: discon.simulate(reference, tmp_path / "nope.in", 8.0),
                 lambda: discon.simulate(reference, PARAMETERS, tmp_path / "nope.txt"),
                 lambda: discon.check(tmp_path / "nope.in"),
                 lambda: discon.read_parameters(tmp_path / "nope.in"),
                 lambda: discon.write_openfast(tmp_path / "nope.fst", PARAMETERS, tmp_path / "deck"),
                 lambda: discon.write_openfast(BREEZE, tmp_path / "nope.in", tmp_path / "deck")):
        with pytest.raises(FileNotFoundError, match="nope.*: cannot open the ") as raised:
            call()
        assert isinstance(raised.value, discon.Error) and raised.value.filename.startswith(str(tmp_path))
        # As a worker process hands it back.
        copied = pickle.loads(pickle.dumps(raised.value))
        assert (str(copied), copied.filename, copied.errno) == (str(raised.value), raised.value.filename, 2)


def test_dir_shows_only_the_api():
    assert sorted(dir(discon)) == sorted(discon.__all__ + ["__version__"])
    assert {"np", "os", "re", "shutil", "tempfile"}.isdisjoint(dir(discon))
    # Every public name, and every public method and property of the classes, says what it is.
    for name in discon.__all__:
        value = getattr(discon, name)
        assert value.__doc__, name
        if isinstance(value, type) and not issubclass(value, (Exception, Warning, tuple)):
            for member, item in vars(value).items():
                if not member.startswith("_") and (callable(item) or isinstance(item, (property, classmethod))):
                    assert getattr(item, "__doc__", None), f"{name}.{member}"


# Each wrong form and its message; the message names the argument and the forms it takes.
TYPE_ERRORS = [
    ("tune(42)", lambda t, p: discon.tune(42),
     "tune(): turbine must be a Turbine or a turbine description's path (str or os.PathLike), not int"),
    ("simulate(t, p, [10, 12])", lambda t, p: discon.simulate(t, p, [10, 12]),
     "simulate(): wind must be a steady wind speed in m/s (a number), a wind file's path (str or os.PathLike), a pair "
     "of sequences (times, speeds) or an N x 2 array of rows (time, speed), not list [10, 12]"),
    ("a 2 x N wind array", lambda t, p: discon.simulate(t, p, np.zeros((2, 5))),
     "simulate(): wind must be .*, not numpy array of shape (2, 5)"),
    ("wind as text", lambda t, p: discon.simulate(t, p, b"8"), "simulate(): wind must be .*, not bytes"),
    ("parameters as a number", lambda t, p: discon.simulate(t, 3, 8.0),
     "simulate(): parameters must be a Tuning or a parameter file's path (str or os.PathLike), not int"),
    ("duration as text", lambda t, p: discon.simulate(t, p, 8.0, duration="10"),
     "simulate(): duration must be None or a time in s, not str"),
    ("seed as a float", lambda t, p: discon.simulate(t, p, 8.0, seed=1.5),
     "simulate(): seed must be a whole number (int), not float"),
    ("substeps as a float", lambda t, p: discon.simulate(t, p, 8.0, substeps=4.0),
     "simulate(): substeps must be a whole number (int), not float"),
    ("show_output as a number", lambda t, p: discon.simulate(t, p, 8.0, show_output=1),
     "simulate(): show_output must be True or False, not int"),
    ("library as a number", lambda t, p: discon.simulate(t, p, 8.0, library=1),
     "simulate(): library must be None or a controller library's path (str or os.PathLike), not int"),
    ("sweep(t, p, 12)", lambda t, p: discon.sweep(t, p, 12),
     "sweep(): winds must be a sequence of wind speeds in m/s (numbers), not int"),
    ("sweep of text", lambda t, p: discon.sweep(t, p, ["8"]),
     "sweep(): winds must be a sequence of wind speeds in m/s (numbers), not list ['8']"),
    ("tune keyword as text", lambda t, p: discon.tune(t, pitch_damping="0.7"),
     "tune(): pitch_damping must be a number or None, not str"),
    ("check(None)", lambda t, p: discon.check(None),
     "check(): parameter_file must be a path (str or os.PathLike), not NoneType"),
    ("check against a number", lambda t, p: discon.check(p, 5),
     "check(): turbine must be a Turbine or a turbine description's path (str or os.PathLike), not int"),
    ("from_yaml(3)", lambda t, p: discon.Turbine.from_yaml(3),
     "Turbine.from_yaml(): path must be a path (str or os.PathLike), not int"),
    ("from_dict of a list", lambda t, p: discon.Turbine.from_dict([1]),
     "from_dict(): the values must be a dict of the description's keys, as to_dict() gives them, not list"),
    ("replace of an unknown key", lambda t, p: t.replace(rated_powr=1.0),
     "replace(): unknown key 'rated_powr': the keys are name, air_density, radius, .*"),
    ("describe with a base of a number", lambda t, p: discon.describe(ROOT / "tests/data/openfast/breeze10.fst",
                                                                        base=3),
     "describe(): base must be a Turbine or a base description's path (str or os.PathLike), not int"),
    ("Turbine()", lambda t, p: discon.Turbine(), "make a Turbine with Turbine.from_yaml(path), .*"),
    ("tune with a schedule of a number", lambda t, p: discon.tune(t, schedule=1),
     "tune(): schedule must be \"table\" or \"theta_K\", not int"),
    ("tune with a margin of three numbers", lambda t, p: discon.tune(t, near_rated_margin=(0.8, 2, 1)),
     "tune(): near_rated_margin must be a number C or a pair (C, DV), not tuple (0.8, 2, 1)"),
    ("write_openfast with a wind of a pair", lambda t, p: discon.write_openfast(BREEZE, p, "out", wind=[8, 10]),
     "write_openfast(): wind must be None, a steady wind speed in m/s (a number) or a uniform wind file's path (str "
     "or os.PathLike), not list [8, 10]"),
    ("write_openfast with parameters of a number", lambda t, p: discon.write_openfast(BREEZE, 3, "out"),
     "write_openfast(): parameters must be a Tuning or a parameter file's path (str or os.PathLike), not int"),
    ("write_openfast with correctors as a float", lambda t, p: discon.write_openfast(BREEZE, p, "out", correctors=1.0),
     "write_openfast(): correctors must be None or a whole number (int), not float"),
]


@pytest.mark.parametrize("call, message", [case[1:] for case in TYPE_ERRORS], ids=[case[0] for case in TYPE_ERRORS])
def test_type_errors_name_the_argument_and_its_forms(reference, call, message):
    # ".*" in a message stands for the forms the case before spells out.
    with pytest.raises(TypeError) as raised:
        call(reference, PARAMETERS)
    assert re.fullmatch(".*".join(re.escape(part) for part in message.split(".*")), str(raised.value)), raised.value


@pytest.mark.parametrize("call, error, message", [
    (lambda tmp: discon.Turbine.from_yaml(tmp), discon.DescriptionError, "{tmp}: cannot read the turbine "
                                                                         "description: a folder, not a file"),
    (lambda tmp: discon.describe(tmp), discon.DescriptionError, "{tmp}: a folder, not a file"),
    (lambda tmp: discon.check(tmp), discon.InputError, "{tmp}: this is a directory, not a parameter file"),
    (lambda tmp: discon.read_parameters(tmp), discon.InputError, "{tmp}: this is a directory, not a parameter file"),
    (lambda tmp: discon.simulate(EXAMPLES / "vorn5mw.yaml", PARAMETERS, tmp), discon.WindError,
     "{tmp}: cannot read the wind file: a folder, not a file"),
    (lambda tmp: discon.sweep(discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml"), PARAMETERS, []),
     discon.InputError, "sweep(): winds is empty: give at least one wind speed"),
])
def test_folders_and_empty_sweeps(tmp_path, call, error, message):
    with pytest.raises(error) as raised:
        call(tmp_path)
    assert str(raised.value) == message.format(tmp=tmp_path)


def test_binary_files_give_the_tools_messages(reference, tmp_path):
    binary = tmp_path / "binary.in"
    binary.write_bytes(b"\x00\x01\xff\xfe binary\n")
    bound = discon.read_parameters(binary)
    assert "Badly formatted parameter line found" in bound.log and not bound.ok
    assert discon.check(binary).status == subprocess.run([CHECK, binary], capture_output=True).returncode
    with pytest.raises(discon.DescriptionError, match="binary.in:1: the description must be a mapping of keys"):
        discon.Turbine.from_yaml(binary)
    with pytest.raises(discon.WindError, match='binary.in:1: not a number: "'):
        discon.simulate(reference, PARAMETERS, binary)
