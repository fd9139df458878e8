"""The discon tools from Python: turbine descriptions, tuning, closed-loop simulation and parameter-file checks.

The same C++ code as ``discon-tune``, ``discon-sim`` and ``discon-check`` runs underneath: the results are those of the
command lines, as numpy arrays and Python objects. Units are SI as the files use them (rad, rad/s, W, N m, s), except
where a table or CSV column names another (the performance table's pitch in deg, the run's rotor speed in rpm).

    import discon
    turbine = discon.Turbine.from_yaml("examples/vorn5mw.yaml")
    tuning = discon.tune(turbine, pitch_natural_frequency=0.5)
    run = discon.simulate(turbine, tuning, "examples/wind/step_across_rated.txt")
    run.generator_speed.max()
"""

import os
import re
import shutil
import tempfile

import numpy as np

from . import _discon
from ._discon import DescriptionError, SimulationError, TuningError

__version__ = _discon.VERSION

__all__ = [
    "CheckResult", "DescriptionError", "Finding", "Performance", "Run", "SimulationError", "Sweep", "Turbine", "Tuning",
    "TuningError", "check", "default_library", "describe", "read_parameters", "simulate", "sweep", "tune",
]


def default_library():
    """The controller library ``simulate`` loads unless told otherwise: the one built or installed with this package."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "libdiscon.so")


def _column_names(header):
    """'generator speed [rad/s]' -> 'generator_speed'."""
    names = []
    for column in header.strip().split(","):
        name = re.sub(r"\s*\[.*\]$", "", column).strip()
        names.append(re.sub(r"[^0-9a-z]+", "_", name.lower()).strip("_"))
    return names


class Performance:
    """A rotor performance table: ``tsr`` (rows), ``pitch`` (columns, deg) and the coefficients ``cp``, ``ct``, ``cq``
    as 2-D arrays of tsr x pitch (``ct`` and ``cq`` are None where the file has none)."""

    def __init__(self, arrays):
        self.tsr = arrays["tsr"]
        self.pitch = arrays["pitch"]
        self.cp = arrays["cp"]
        self.ct = arrays["ct"]
        self.cq = arrays["cq"]

    def __repr__(self):
        return f"Performance({len(self.tsr)} tip-speed ratios x {len(self.pitch)} pitch angles)"


class Turbine:
    """A turbine description (YAML) with its rotor performance table, read and checked as the tools read it.

    ``summary`` and ``warnings`` are those of the describe command for a turbine that :func:`describe` made (None
    and [] otherwise)."""

    def __init__(self, data, summary=None, warnings=()):
        self._data = data
        self.summary = summary
        self.warnings = list(warnings)

    @classmethod
    def from_yaml(cls, path):
        """Reads a turbine description and its performance table. A file that cannot be used raises DescriptionError
        with the tools' message, ``FILE:LINE: key: what``."""
        return cls(_discon.load_turbine(os.fspath(path)))

    @property
    def path(self):
        """The description file as given."""
        return _discon.turbine_path(self._data)

    @property
    def description(self):
        """The description's values as nested dicts, keyed as in the file (defaults filled in)."""
        return _discon.description(self._data)

    @property
    def name(self):
        return self.description["name"]

    @property
    def performance(self):
        """The rotor performance table (:class:`Performance`)."""
        return Performance(_discon.performance(self._data))

    def to_yaml(self, path):
        """Writes the description to ``path`` and its table beside it as ``NAME-cp.txt``, every number in full, so
        that ``Turbine.from_yaml(path)`` reads back the same turbine. Returns the table's path."""
        return _discon.write_turbine(self._data, os.fspath(path))

    def __repr__(self):
        return f"Turbine({self.name!r}, {self.path!r})"


def _axis(name, axis):
    """(FROM, TO, STEP) as the describe command takes it, FROM:TO:STEP."""
    values = [float(value) for value in axis]
    if len(values) != 3:
        raise ValueError(f"bad {name} {axis!r}: expected (FROM, TO, STEP)")
    return ":".join(repr(value) for value in values)


def describe(fst, base=None, out=None, tsr=None, pitch=None, wind=8.0):
    """Describes the turbine of an OpenFAST v4 model, as ``discon-describe`` does: the model's figures and the rotor's
    performance surface by steady blade-element momentum theory, with what a model does not hold (name, operation,
    limits, controller) from ``base``, a base description's path or a :class:`Turbine` (its name, operation, limits
    and controller are taken). ``tsr`` and ``pitch`` (deg) are the surface's axes as (FROM, TO, STEP), ``wind`` the
    wind speed it is computed at.

    Writes the description to ``out`` and its table beside it (``NAME-performance.txt``), or, without ``out``, to a
    temporary folder that is removed again. Returns the :class:`Turbine`, with ``summary``, the describe command's
    summary, and its ``warnings``. A model or base that cannot be used raises DescriptionError with the command's
    message; without a base the description lacks operation and limits, which a Turbine needs: DescriptionError too.
    """
    if not hasattr(_discon, "describe"):
        raise NotImplementedError("this build of discon has no describe command")
    scratch = tempfile.mkdtemp(prefix="discon-describe-")
    try:
        path = os.fspath(out) if out is not None else os.path.join(scratch, os.path.splitext(
            os.path.basename(os.fspath(fst)))[0] + ".yaml")
        arguments = [os.fspath(fst), "-o", path, "--wind", repr(float(wind))]
        if isinstance(base, Turbine):
            base_path = os.path.join(scratch, "base.yaml")
            _discon.write_base(base._data, base_path)
            arguments += ["--base", base_path]
        elif base is not None:
            arguments += ["--base", os.fspath(base)]
        if tsr is not None:
            arguments += ["--tsr", _axis("tsr", tsr)]
        if pitch is not None:
            arguments += ["--pitch", _axis("pitch", pitch)]
        status, summary, errors = _discon.describe(arguments)
        if status >= 2:
            raise DescriptionError("\n".join(line.removeprefix("discon-describe: ") for line in errors.splitlines()))
        if base is None:
            raise DescriptionError(f"describe(): {fst}: without a base description the model gives no operation and "
                                   "limits, which the turbine needs: give base=BASE.yaml or a Turbine")
        warnings = [line.removeprefix("warning: ") for line in summary.splitlines() if line.startswith("warning: ")]
        described = Turbine.from_yaml(path)
        return Turbine(described._data, summary, warnings)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


class Tuning:
    """What ``tune`` decided: the parameter file's 23 values and the design report.

    ``parameters``: the 23 keys in file order with their values. ``operating_points``: the report's steady points
    from cut-in to cut-out (and at the rated wind), column by column under the report's column names ("wind",
    "generator speed", ...). ``pitch_design``: per wind speed above rated, the pitch design and the speed loop it
    gives, the same way. ``units``: each column's unit, per table (as the report's CSV heads them: "rpm", "deg", "W").
    ``warnings`` and ``notes``: the report's. ``report``: the report's text as ``discon-tune`` prints it.
    ``turbine``: the turbine tuned, with the keyword arguments of :func:`tune` in its controller section.
    """

    def __init__(self, result):
        self._result = result
        self.turbine = Turbine(result.turbine)
        self.parameters = result.parameters
        self.operating_points = result.operating_points
        self.pitch_design = result.pitch_design
        self.units = result.units
        self.warnings = list(result.warnings)
        self.notes = list(result.notes)

    @property
    def report(self):
        return self._result.report

    def text(self):
        """The parameter file's text, as ``discon-tune`` writes it."""
        return self._result.text

    def write(self, path):
        """Writes the parameter file that ``discon-tune`` writes for this turbine, byte for byte (its folder made if
        need be, as ``discon-tune -o`` makes it)."""
        folder = os.path.dirname(os.fspath(path))
        if folder:
            os.makedirs(folder, exist_ok=True)
        with open(path, "wb") as file:
            file.write(self._result.text.encode())

    def __repr__(self):
        return f"Tuning({self.turbine.name!r}, {len(self.warnings)} warning(s))"


def tune(turbine, **controller):
    """Tunes the controller for the turbine by the tuner's rules, as ``discon-tune`` does.

    Keyword arguments are the description's ``controller`` keys (``pitch_natural_frequency``, ``pitch_damping``,
    ``region_2_start``, ``region_3_start``, ``region_2_5_slip``, ``fine_pitch``, ``filter_corner_frequency``,
    ``region_2_gain``); they replace the description's values, None leaves a key out (its default then holds), and
    each is checked as the description's reader checks it (DescriptionError). A turbine for which the rules give no
    controller raises TuningError. Returns a :class:`Tuning`.
    """
    keys = {}
    for key, value in controller.items():
        if value is not None and (isinstance(value, bool) or not isinstance(value, (int, float, np.number))):
            raise TypeError(f"tune(): {key} must be a number, not {type(value).__name__}")
        keys[key] = None if value is None else float(value)
    return Tuning(_discon.tune(turbine._data, keys))


class Run:
    """One closed-loop run: every CSV column of ``discon-sim`` as a numpy array (``time``, ``wind``, ``rotor_speed``
    [rpm], ``generator_speed``, ``pitch_demand`` [deg], ``pitch`` [deg], ``torque_demand``, ``torque``,
    ``electrical_power``, ``tip_speed_ratio``, ``power_coefficient``), ``columns`` (the same arrays under the CSV's
    headers) and ``summary`` (the settling, the phases below, around and above rated, the warnings, and ``text``, the
    summary as ``discon-sim`` prints it)."""

    def __init__(self, rows, summary):
        self.headers = _discon.RUN_COLUMNS.strip().split(",")
        self.columns = {header: rows[:, i].copy() for i, header in enumerate(self.headers)}
        for name, header in zip(_column_names(_discon.RUN_COLUMNS), self.headers):
            setattr(self, name, self.columns[header])
        self.summary = summary

    def __len__(self):
        return len(self.time)

    def to_csv(self, path):
        """Writes the run as ``discon-sim --full-precision`` writes its CSV: every number as the shortest text that
        reads back as the same value."""
        rows = np.column_stack(list(self.columns.values()))
        with open(path, "wb") as file:
            file.write(_discon.csv_text(_discon.RUN_COLUMNS, rows).encode())

    def __repr__(self):
        return f"Run({self.summary['description']!r}, {len(self)} rows)"


class _ParameterFile:
    """A parameter file for the controller: the path given, or a Tuning's text in a temporary file."""

    def __init__(self, parameters):
        self._temporary = None
        if isinstance(parameters, Tuning):
            handle, self.path = tempfile.mkstemp(prefix="discon-", suffix=".in")
            with os.fdopen(handle, "wb") as file:
                file.write(parameters.text().encode())
            self._temporary = self.path
        else:
            self.path = os.fspath(parameters)

    def __enter__(self):
        return self.path

    def __exit__(self, *exception):
        if self._temporary:
            os.unlink(self._temporary)


def simulate(turbine, parameters, wind, duration=None, turbulence=0.0, seed=1, library=None, output_step=0.05):
    """Flies the controller in closed loop around the turbine, as ``discon-sim`` does, and returns a :class:`Run`.

    ``parameters`` is a parameter file's path or a :class:`Tuning`. ``wind`` is a steady speed in m/s, a wind file's
    path (lines of time [s] and speed [m/s]), or two arrays (times, speeds) with the wind file's checks. ``duration``
    defaults to 600 s for a steady wind and to the last time of a wind file. ``turbulence`` is an intensity (0.1 is
    10 %) with the given ``seed``; ``output_step`` the interval of the rows, a whole multiple of 0.0125 s. ``library``
    is the controller to load (by default :func:`default_library`).

    The run is the simulator's: the same settling in the wind of t = 0 before the run (left out of the outputs), the
    same model and the same numbers, bit for bit those of ``discon-sim --full-precision``. The GIL is released while it
    runs.

    A loaded controller library holds one state per process, whatever the turbine: runs in one process take turns
    (threads wait for one another). For runs in parallel use processes (``multiprocessing``,
    ``concurrent.futures.ProcessPoolExecutor``), each of which loads its own copy; while runs go on in threads, start
    the processes with the "spawn" or "forkserver" method, since a process forked in the middle of a run would
    inherit the taken turn.

    Raises SimulationError when the library cannot be loaded, the wind cannot be used or the controller reports a
    failure (with the simulator's message), ValueError for a bad argument.
    """
    if int(seed) != seed or seed < 0:
        raise ValueError(f"bad seed {seed!r}: expected a whole number from 0")
    if isinstance(wind, (str, os.PathLike)):
        wind_argument = os.fspath(wind)
    elif isinstance(wind, (tuple, list)) and len(wind) == 2:
        wind_argument = (np.asarray(wind[0], dtype=float).tolist(), np.asarray(wind[1], dtype=float).tolist())
    else:
        wind_argument = float(wind)
    with _ParameterFile(parameters) as path:
        rows, summary = _discon.simulate(turbine._data, path, wind_argument, None if duration is None else
                                         float(duration), float(turbulence), int(seed),
                                         os.fspath(library) if library else default_library(), float(output_step))
    return Run(rows, summary)


class Sweep:
    """A steady sweep: per wind speed the means of the last 20 s window, each CSV column of ``discon-sim --sweep`` as
    an array (``wind``, ``electrical_power``, ``rotor_speed`` [rpm], ``generator_speed``, ``pitch`` [deg], ``torque``,
    ``tip_speed_ratio``, ``settled``, ``outside_the_table`` [s], ``valid``)."""

    def __init__(self, rows):
        self.headers = _discon.SWEEP_COLUMNS.strip().split(",")
        self.columns = {header: rows[:, i].copy() for i, header in enumerate(self.headers)}
        for name, header in zip(_column_names(_discon.SWEEP_COLUMNS), self.headers):
            setattr(self, name, self.columns[header])
        self.settled = self.settled.astype(bool)
        self.valid = self.valid.astype(bool)

    def __len__(self):
        return len(self.wind)


def sweep(turbine, parameters, winds, library=None):
    """Runs each steady wind speed (no turbulence) until the means of two successive 20 s windows agree, as
    ``discon-sim --sweep`` does, and returns the steady table (:class:`Sweep`). Runs take turns with ``simulate``."""
    speeds = np.atleast_1d(np.asarray(winds, dtype=float)).tolist()
    with _ParameterFile(parameters) as path:
        rows = _discon.sweep(turbine._data, path, speeds, os.fspath(library) if library else default_library())
    return Sweep(rows)


class Finding:
    """One problem ``discon-check`` reports: ``severity`` ("error" or "warning"), ``line`` (0 for none), ``key`` (the
    key it is about, "" for the file as a whole) and ``message``."""

    __slots__ = ("severity", "line", "key", "message")

    def __init__(self, severity, line, key, message):
        self.severity, self.line, self.key, self.message = severity, line, key, message

    def __iter__(self):
        return iter((self.severity, self.line, self.key, self.message))

    def __eq__(self, other):
        return tuple(self) == tuple(other)

    def __repr__(self):
        return f"Finding({self.severity!r}, {self.line}, {self.key!r}, {self.message!r})"


class CheckResult(list):
    """The findings of ``check`` (a list of :class:`Finding`), with ``status``, the exit status ``discon-check`` would
    give (0 clean, 1 warnings only, 2 the file cannot be read through, 3 the controller refuses it at set-up), and
    ``report``, its full report."""

    def __init__(self, findings, status, report):
        super().__init__(findings)
        self.status = status
        self.report = report


def check(parameter_file, turbine=None):
    """Checks a parameter file with the controller's own reader, binding and set-up rule, as ``discon-check`` does;
    with a turbine (a :class:`Turbine` or a description's path) also against that turbine."""
    if turbine is not None and not isinstance(turbine, Turbine):
        turbine = Turbine.from_yaml(turbine)
    result = _discon.check(os.fspath(parameter_file), None if turbine is None else turbine._data)
    return CheckResult([Finding(*finding) for finding in result["findings"]], result["status"], result["report"])


def read_parameters(path):
    """Reads a parameter file with the library's own reader and binds it as ``DISCON`` does at set-up. Returns a dict:
    ``values``, the 23 bound values by key in binding order (-1 for a missing key); ``messages``, what the reader
    printed; ``problem``, why the set-up would fail (the text the host gets with fail = -1), or "" when it succeeds."""
    return _discon.read_parameters(os.fspath(path))
