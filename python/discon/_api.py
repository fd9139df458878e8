"""The package's functions and result types (imported into :mod:`discon`, which is where to use them from)."""

import csv
import io
import json
import numbers
import os
import re
import shutil
import sys
import tempfile
import types
import warnings
from collections.abc import Mapping
from typing import NamedTuple

import numpy as np

from . import _discon
from ._errors import (DeckError, DescriptionError, DisconWarning, InputError, MissingFileError, ParameterFileError,
                      WindError)

# ---------------------------------------------------------------------------------------------------------------------
# Arguments: each public function takes the forms its docstring names and refuses any other with a TypeError that names
# the argument and the forms.

_PATH = "a path (str or os.PathLike)"
_TURBINE = "a Turbine or a turbine description's path (str or os.PathLike)"
_PARAMETERS = "a Tuning or a parameter file's path (str or os.PathLike)"
_WIND = ("a steady wind speed in m/s (a number), a wind file's path (str or os.PathLike), a pair of sequences "
         "(times, speeds) or an N x 2 array of rows (time, speed)")


def _refuse(function, argument, forms, value):
    shown = type(value).__name__
    if isinstance(value, (list, tuple)) and len(value) <= 4:
        shown += f" {value!r}"
    elif isinstance(value, np.ndarray):
        shown = f"numpy array of shape {value.shape}"
    raise TypeError(f"{function}(): {argument} must be {forms}, not {shown}")


def _is_path(value):
    return isinstance(value, (str, os.PathLike)) and isinstance(os.fspath(value), str)


def _path(value, function, argument, forms=_PATH):
    if not _is_path(value):
        _refuse(function, argument, forms, value)
    return os.fspath(value)


def _is_number(value):
    return isinstance(value, (numbers.Real, np.number)) and not isinstance(value, (bool, np.bool_, np.complexfloating))


def _number(value, function, argument, forms="a number"):
    if not _is_number(value):
        _refuse(function, argument, forms, value)
    return float(value)


def _whole(value, function, argument, forms="a whole number (int)"):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Integral, np.integer)):
        _refuse(function, argument, forms, value)
    return int(value)


def _flag(value, function, argument):
    if not isinstance(value, (bool, np.bool_)):
        _refuse(function, argument, "True or False", value)
    return bool(value)


def _existing(path, kind, directory_error=InputError):
    """The path of a file that exists: a missing one raises MissingFileError, ``PATH: cannot open the KIND``; a folder
    raises directory_error, ``PATH: this is a directory, not a KIND``, unless directory_error is None (the reader has
    its own message for it)."""
    if not os.path.exists(path):
        raise MissingFileError(f"{path}: cannot open the {kind}", path)
    if directory_error is not None and os.path.isdir(path):
        raise directory_error(f"{path}: this is a directory, not a {kind}")
    return path


def _turbine(value, function, argument="turbine"):
    if isinstance(value, Turbine):
        return value
    if _is_path(value):
        return Turbine.from_yaml(value)
    _refuse(function, argument, _TURBINE, value)


def _flush_python_output():
    # What Python itself has buffered goes out before the standard output is taken over for the call.
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (AttributeError, ValueError, OSError):
            pass


def _warn(messages, stacklevel=3):
    for message in messages:
        warnings.warn(message, DisconWarning, stacklevel=stacklevel)


def default_library():
    """The controller library ``simulate`` and ``sweep`` load unless told otherwise: the one built or installed with
    this package."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "libdiscon.so")


# ---------------------------------------------------------------------------------------------------------------------
# Tables: every tabular result holds its columns as attributes (numpy arrays) under one name each, with their units.

def _column_name(label):
    """'generator speed [rad/s]' -> ('generator_speed', 'rad/s'); 'generator speed' -> ('generator_speed', '')."""
    match = re.fullmatch(r"\s*(.*?)\s*(?:\[(.*)\])?\s*", label)
    name = re.sub(r"[^0-9a-z]+", "_", match.group(1).lower()).strip("_")
    return name, match.group(2) or ""


class Table:
    """Columns of equal length: each is an attribute (a numpy array) named in ``columns``, with its unit in ``units``
    ("" for none). ``table["name"]`` is the same array; ``len(table)`` the number of rows.

    The base of :class:`Run` and :class:`Sweep`, and the type of a :class:`Tuning`'s two report tables."""

    _kind = "Table"

    def __init__(self, columns, units, headers=None):
        self.columns = tuple(columns)
        self.units = dict(units)
        self._headers = list(headers) if headers is not None else [
            f"{name} [{self.units[name]}]" if self.units[name] else name for name in self.columns]
        for name, values in columns.items():
            setattr(self, name, values)

    @classmethod
    def _from_rows(cls, header, rows, **extra):
        table = cls.__new__(cls)
        labels = header.strip().split(",")
        names = [_column_name(label) for label in labels]
        Table.__init__(table, {name: rows[:, i].copy() for i, (name, _) in enumerate(names)},
                       {name: unit for name, unit in names}, labels)
        for key, value in extra.items():
            setattr(table, key, value)
        return table

    def __len__(self):
        return len(getattr(self, self.columns[0])) if self.columns else 0

    def __getitem__(self, name):
        if name not in self.columns:
            raise KeyError(f"{name!r}: the columns are {', '.join(self.columns)}")
        return getattr(self, name)

    def to_dict(self):
        """The columns as a dict of name to array (copies)."""
        return {name: getattr(self, name).copy() for name in self.columns}

    def to_dataframe(self):
        """The columns as a pandas DataFrame, with the units in ``DataFrame.attrs["units"]``. Needs pandas."""
        try:
            import pandas
        except ImportError as error:
            raise ImportError(f"to_dataframe() needs pandas, which this Python ({sys.executable}) does not have: "
                              "install it (Debian: apt install python3-pandas; or pip install pandas), or use "
                              "to_dict() or to_csv()") from error
        frame = pandas.DataFrame(self.to_dict())
        frame.attrs["units"] = dict(self.units)
        return frame

    def to_csv(self, path):
        """Writes the table as CSV, each column headed with its unit (``generator speed [rad/s]``) and every number
        as the shortest text that reads back as the same value."""
        rows = np.column_stack([np.asarray(getattr(self, name), dtype=float) for name in self.columns])
        with open(_path(path, "to_csv", "path"), "wb") as file:
            file.write(_discon.csv_text(",".join(self._headers) + "\n", np.ascontiguousarray(rows)).encode())

    def _fields(self):
        """What beside the columns makes the result; compared by ==."""
        return {}

    def __eq__(self, other):
        if type(other) is not type(self) or other.columns != self.columns or other.units != self.units:
            return NotImplemented if not isinstance(other, Table) else False
        return (all(np.array_equal(getattr(self, name), getattr(other, name), equal_nan=True) for name in self.columns)
                and self._fields() == other._fields())

    __hash__ = None

    def _label(self):
        return ""

    def __repr__(self):
        label = self._label()
        head = f"{self._kind}({label + ': ' if label else ''}{len(self)} rows"
        columns = ", ".join(f"{name} [{self.units[name]}]" if self.units[name] else name for name in self.columns)
        return f"{head}; {columns})"


class Run(Table):
    """One closed-loop run of :func:`simulate`: the columns of ``discon-sim``'s CSV, as arrays.

    Columns (``units`` gives each): ``time`` [s], ``wind`` [m/s], ``rotor_speed`` [rpm], ``generator_speed`` [rad/s],
    ``pitch_demand`` [deg], ``pitch`` [deg], ``torque_demand`` [N m], ``torque`` [N m], ``electrical_power`` [W],
    ``tip_speed_ratio``, ``power_coefficient``.

    Beside them: ``summary`` (the summary as ``discon-sim`` prints it), ``label`` (the wind, as the summary names it),
    ``duration`` [s], ``settling_time`` [s] (spent in the wind of t = 0 before the run), ``settled``,
    ``controller_calls``, ``phases`` (the means below, around and above rated, one dict each), ``warnings`` and
    ``log`` (what the controller printed)."""

    _kind = "Run"

    def _fields(self):
        # Not the log: it names the temporary file a Tuning's parameters were handed over in.
        return {key: getattr(self, key) for key in ("label", "duration", "settling_time", "settled", "controller_calls",
                                                    "warnings")}

    def _label(self):
        return self.label

    def to_csv(self, path):
        """Writes the run as ``discon-sim --full-precision`` writes its CSV, byte for byte."""
        Table.to_csv(self, path)


class Sweep(Table):
    """A steady sweep of :func:`sweep`: per wind speed the means of the last 20 s window, the columns of
    ``discon-sim --sweep``'s CSV as arrays: ``wind`` [m/s], ``electrical_power`` [W], ``rotor_speed`` [rpm],
    ``generator_speed`` [rad/s], ``pitch`` [deg], ``torque`` [N m], ``tip_speed_ratio``, ``settled`` (bool),
    ``outside_the_table`` [s], ``valid`` (bool). ``log`` is what the controller printed."""

    _kind = "Sweep"

    def _label(self):
        if not len(self):
            return ""
        return f"{self.wind[0]:g} to {self.wind[-1]:g} m/s"


# ---------------------------------------------------------------------------------------------------------------------
# The turbine.

def _frozen(value):
    """A read-only view of nested dicts, so that an assignment into it fails instead of doing nothing."""
    if isinstance(value, Mapping):
        return types.MappingProxyType({key: _frozen(item) for key, item in value.items()})
    return value


def _read_only(array):
    if array is None:
        return None
    array = np.array(array, dtype=float)
    array.flags.writeable = False
    return array


class Performance:
    """A rotor performance table: ``tsr`` (rows), ``pitch`` (columns, deg) and the coefficients ``cp``, ``ct`` and
    ``cq`` as read-only 2-D arrays of tsr x pitch (``ct`` and ``cq`` are None where the table has none).

    ``Performance(tsr, pitch, cp, ct=None, cq=None)`` makes one from arrays, for :meth:`Turbine.from_dict` and
    :meth:`Turbine.replace`; it is checked as a table file is when the turbine is made."""

    def __init__(self, tsr, pitch, cp, ct=None, cq=None):
        self.tsr = _read_only(tsr)
        self.pitch = _read_only(pitch)
        self.cp = _read_only(cp)
        self.ct = _read_only(ct)
        self.cq = _read_only(cq)

    def __setstate__(self, state):
        # Unpickled arrays come back writeable: the table stays read-only, as made.
        self.__init__(**state)

    def to_dict(self):
        """The arrays as a dict (``tsr``, ``pitch``, ``cp``, ``ct``, ``cq``), copies that may be changed."""
        return {key: None if value is None else value.copy() for key, value in vars(self).items()}

    def __eq__(self, other):
        if not isinstance(other, Performance):
            return NotImplemented
        return all((a is None and b is None) or (a is not None and b is not None and np.array_equal(a, b))
                   for a, b in zip(vars(self).values(), vars(other).values()))

    __hash__ = None

    def __repr__(self):
        held = "cp" + ", ct" * (self.ct is not None) + ", cq" * (self.cq is not None)
        return f"Performance({len(self.tsr)} tip-speed ratios x {len(self.pitch)} pitch angles; {held})"


def _yaml_scalar(value, key, caller):
    if isinstance(value, str):
        return json.dumps(value)
    if _is_number(value):
        return repr(float(value))
    raise TypeError(f"{caller}: {key} must be a number or, for name, text, not {type(value).__name__}")


def _description_text(values, caller):
    """The YAML text of a description's values (nested dicts as to_dict gives them), for the description's reader."""
    if not isinstance(values, Mapping):
        raise TypeError(f"{caller}: the values must be a dict of the description's keys, as to_dict() gives them, "
                        f"not {type(values).__name__}")
    lines = []
    for key, value in values.items():
        if isinstance(value, Mapping):
            lines.append(f"{key}:")
            for inner, item in value.items():
                if item is None:
                    continue
                if key == "rotor" and inner == "performance":
                    item = "performance table"
                lines.append(f"  {inner}: {_yaml_scalar(item, f'{key}.{inner}', caller)}")
        elif value is not None:
            lines.append(f"{key}: {_yaml_scalar(value, key, caller)}")
    return "\n".join(lines) + "\n"


def _performance(value, caller):
    """A Performance from the forms from_dict takes for rotor.performance."""
    if isinstance(value, Performance):
        return value
    if isinstance(value, Mapping):
        try:
            return Performance(**value)
        except TypeError as error:
            raise TypeError(f"{caller}: rotor.performance as a dict takes tsr, pitch, cp, ct and cq: {error}") from None
    if _is_path(value):
        path = _existing(os.fspath(value), "performance table", None)
        return Performance(**_discon.read_performance(path))
    raise TypeError(f"{caller}: rotor.performance must be a Performance, a dict of its arrays or a performance "
                    f"table's path (str or os.PathLike), not {type(value).__name__}")


class Turbine:
    """A turbine: its description (name, air density, rotor, drivetrain, operation, limits, controller) and its rotor
    performance table, checked as the tools check them. A value: it compares, copies and pickles by what it holds.

    Made by :meth:`from_yaml`, :meth:`from_dict`, :meth:`replace` or :func:`describe`, never by ``Turbine()``.

    ``name``; ``path``, the description file it was read from, or that :func:`describe` wrote it to (None for one
    made in Python, which has no file of its own; :meth:`to_yaml` writes a copy and leaves it); ``description``, the values as read-only nested dicts keyed as in the file (defaults filled
    in); ``performance``, the table (:class:`Performance`); ``summary`` and ``warnings``, those of the describe
    command for a turbine that :func:`describe` made (None and [] otherwise)."""

    def __init__(self, *arguments, **keywords):
        raise TypeError("make a Turbine with Turbine.from_yaml(path), Turbine.from_dict(values) or discon.describe()")

    @classmethod
    def _make(cls, data, path, summary=None, warnings_=()):
        turbine = object.__new__(cls)
        turbine._data = data
        turbine.path = path
        turbine.summary = summary
        turbine.warnings = list(warnings_)
        turbine._values = _discon.description(data)
        turbine._performance = Performance(**_discon.performance(data))
        return turbine

    @classmethod
    def from_yaml(cls, path):
        """Reads a turbine description and its performance table. A missing file raises MissingFileError; a file that
        cannot be used raises DescriptionError with the tools' message, ``FILE:LINE: key: what``."""
        path = _existing(_path(path, "Turbine.from_yaml", "path"), "turbine description", None)
        return cls._make(_discon.load_turbine(path), path)

    @classmethod
    def from_dict(cls, values):
        """A turbine from its values, nested dicts keyed as in a description file (as :meth:`to_dict` gives them).
        ``values["rotor"]["performance"]`` is a :class:`Performance`, a dict of its arrays or a table file's path.
        Checked as a file would be: DescriptionError with ``from_dict(): key: what``."""
        return cls._from_values(values, "from_dict()")

    @classmethod
    def _from_values(cls, values, caller, origin=None):
        text = _description_text(values, caller)
        rotor = values.get("rotor")
        given = rotor.get("performance") if isinstance(rotor, Mapping) else None
        if given is None:
            raise DescriptionError(f"{caller}: rotor.performance: missing: give the performance table (a Performance, "
                                   "a dict of its arrays or a table file's path)")
        table = _performance(given, caller)
        arrays = [np.ascontiguousarray(a, dtype=float) if a is not None else None
                  for a in (table.tsr, table.pitch, table.cp, table.ct, table.cq)]
        for name, array in zip(("ct", "cq"), arrays[3:]):
            if array is not None and array.shape != arrays[2].shape:
                raise DescriptionError(f"{caller}: rotor.performance: {name} has shape {array.shape}, cp "
                                       f"{arrays[2].shape}")
        if arrays[2].shape != (arrays[0].size, arrays[1].size):
            raise DescriptionError(f"{caller}: rotor.performance: cp has shape {arrays[2].shape}, but the table has "
                                   f"{arrays[0].size} tip-speed ratios x {arrays[1].size} pitch angles")
        return cls._make(_discon.turbine_from_parts(text, caller, origin or "", *arrays), None)

    def to_dict(self):
        """The description's values as nested dicts that may be changed (a copy), the performance table under
        ``["rotor"]["performance"]`` as a dict of arrays: ``Turbine.from_dict(t.to_dict()) == t``."""
        values = {key: dict(value) if isinstance(value, Mapping) else value for key, value in self._values.items()}
        values["rotor"]["performance"] = self._performance.to_dict()
        return values

    def replace(self, **changes):
        """A copy with the given values changed, checked as a file would be (DescriptionError with
        ``replace(): key: what``). Keys are those of the description's sections, which are all distinct
        (``rated_power=6e6``, ``pitch_damping=0.8``, ``name="..."``), a whole section as a dict
        (``limits={"max_pitch": 1.4}``, merged into it), or ``performance`` (a :class:`Performance`). The copy has no
        file of its own (``path`` None)."""
        values = self.to_dict()
        sections = {inner: key for key, value in values.items() if isinstance(value, Mapping) for inner in value}
        for key, value in changes.items():
            if isinstance(values.get(key), Mapping):
                if not isinstance(value, Mapping):
                    raise TypeError(f"replace(): {key} must be a dict of its keys, not {type(value).__name__}")
                values[key].update(value)
            elif key in values:
                values[key] = value
            elif key in sections:
                values[sections[key]][key] = value
            else:
                raise TypeError(f"replace(): unknown key {key!r}: the keys are "
                                f"{', '.join(list(k for k in values if k not in sections.values()) + list(sections))}")
        return self._from_values(values, "replace()")

    @property
    def name(self):
        """The turbine's name."""
        return self._values["name"]

    @property
    def description(self):
        """The description's values as read-only nested dicts, keyed as in the file (defaults filled in); change them
        with :meth:`replace`."""
        return _frozen(self._values)

    @property
    def performance(self):
        """The rotor performance table (:class:`Performance`)."""
        return self._performance

    def to_yaml(self, path):
        """Writes the description to ``path`` and its table beside it as ``NAME-performance.txt`` (the name
        :func:`describe` gives it), every number in full, so that ``Turbine.from_yaml(path)`` reads back the same
        turbine. Returns the table's path."""
        return _discon.write_turbine(self._data, _path(path, "to_yaml", "path"))

    def __eq__(self, other):
        if not isinstance(other, Turbine):
            return NotImplemented
        mine, theirs = dict(self._values), dict(other._values)
        mine["rotor"], theirs["rotor"] = dict(mine["rotor"]), dict(theirs["rotor"])
        mine["rotor"].pop("performance"), theirs["rotor"].pop("performance")
        return mine == theirs and self._performance == other._performance

    __hash__ = None

    def __reduce__(self):
        return _restore_turbine, (self.to_dict(), self.path, self.summary, self.warnings,
                                  _discon.turbine_origin(self._data))

    def __repr__(self):
        return f"Turbine({self.name!r}, path={self.path!r})"


def _restore_turbine(values, path, summary, warnings_, origin):
    # The origin is the file the C++ side names the turbine by (a tuning's file header): kept for the same text.
    turbine = Turbine._from_values(values, "from_dict()", origin)
    turbine.path, turbine.summary, turbine.warnings = path, summary, list(warnings_)
    return turbine


def _axis(name, axis):
    """(FROM, TO, STEP) as the describe command takes it, FROM:TO:STEP."""
    if isinstance(axis, (str, bytes)) or not hasattr(axis, "__len__") or len(axis) != 3 or not all(
            _is_number(value) for value in axis):
        _refuse("describe", name, "(FROM, TO, STEP), three numbers", axis)
    return ":".join(repr(float(value)) for value in axis)


_MODEL_FIGURE = re.compile(r'^(?P<file>.*):(?P<line>\d+): (?P<key>[a-z_.0-9]+): "(?P<text>[^"]*)" in .*, but the model '
                           r'gives (?:(?P<number>\S+) from .*: nothing is overridden|the rotor\'s performance)')


def _without_equal_figures(errors, base_path, scratch):
    """Where the describe command refused the base only for keys that the model gives too: a copy of the base without
    those whose value equals the model's (and without the performance table's name, which the model's surface
    replaces), and the refusals of the keys whose value differs. None where any refusal is of another kind."""
    drop, differing = set(), []
    for line in errors:
        match = _MODEL_FIGURE.match(line)
        if not match or match.group("file") != base_path:
            return None
        number = match.group("number")
        try:
            equal = number is None or float(match.group("text")) == float(number)
        except ValueError:
            equal = False
        if equal:
            drop.add(int(match.group("line")))
        else:
            differing.append(line)
    with open(base_path, encoding="utf-8", errors="replace") as file:
        lines = file.read().splitlines()
    kept = [line for number, line in enumerate(lines, 1) if number not in drop]
    # A section whose keys are all gone goes too.
    cleaned = []
    for i, line in enumerate(kept):
        if line and line[0] not in " #" and line.rstrip().endswith(":"):
            following = next((later for later in kept[i + 1:] if later.strip() and not later.lstrip().startswith("#")),
                             "")
            if not following.startswith(" "):
                continue
        cleaned.append(line)
    path = os.path.join(scratch, "base.yaml")
    with open(path, "w") as file:
        file.write("\n".join(cleaned) + "\n")
    return path, differing


def describe(fst, base=None, out=None, tsr=None, pitch=None, wind=8.0):
    """Describes the turbine of an OpenFAST v4 model, as ``discon-describe`` does: the model's figures and the rotor's
    performance surface by steady blade-element momentum theory, with what a model does not hold (name, operation,
    limits, controller) from ``base``: a base description's path, or a :class:`Turbine`, whose name, operation,
    limits and controller are taken. A base file may hold the model's figures too (a full description) where they
    equal the model's; a differing one is refused with the command's message. ``tsr`` and ``pitch`` (deg) are the
    surface's axes as (FROM, TO, STEP), ``wind`` the wind speed [m/s] it is computed at.

    Writes the description to ``out`` and its table beside it (``NAME-performance.txt``); without ``out`` nothing is
    kept on disk and the turbine's ``path`` is None. Returns the :class:`Turbine`, with ``summary``, the describe
    command's summary, and ``warnings`` (also issued as :class:`DisconWarning`). A missing model raises
    MissingFileError; a model or base that cannot be used DescriptionError with the command's message; without a base
    the description lacks operation and limits, which a Turbine needs: DescriptionError too."""
    if not hasattr(_discon, "describe"):
        raise NotImplementedError("this build of discon has no describe command")
    fst = _existing(_path(fst, "describe", "fst"), "OpenFAST model", None)
    if out is not None:
        out = _path(out, "describe", "out")
    if base is not None and not isinstance(base, Turbine):
        base = _existing(_path(base, "describe", "base", "a Turbine or a base description's path (str or "
                                                         "os.PathLike)"), "base description", None)
    wind = _number(wind, "describe", "wind", "a wind speed in m/s (a number)")
    scratch = tempfile.mkdtemp(prefix="discon-describe-")
    try:
        path = out if out is not None else os.path.join(scratch, os.path.splitext(os.path.basename(fst))[0] + ".yaml")
        options = ["--wind", repr(wind)]
        if tsr is not None:
            options += ["--tsr", _axis("tsr", tsr)]
        if pitch is not None:
            options += ["--pitch", _axis("pitch", pitch)]
        base_path = base
        if isinstance(base, Turbine):
            base_path = os.path.join(scratch, "base.yaml")
            _discon.write_base(base._data, base_path)

        def run(base_file):
            return _discon.describe([fst, "-o", path] + (["--base", base_file] if base_file else []) + options)

        status, summary, errors = run(base_path)
        lines = [line.removeprefix("discon-describe: ") for line in errors.splitlines()]
        if status >= 2 and isinstance(base, str):
            cleaned = _without_equal_figures(lines, base, scratch)
            if cleaned is not None and cleaned[1]:
                raise DescriptionError("\n".join(cleaned[1]))
            if cleaned is not None:
                status, summary, errors = run(cleaned[0])
                lines = [line.removeprefix("discon-describe: ") for line in errors.splitlines()]
        if status >= 2:
            raise DescriptionError("\n".join(lines))
        if base is None:
            raise DescriptionError(f"describe(): {fst}: without a base description the model gives no operation and "
                                   "limits, which the turbine needs: give base=BASE.yaml or a Turbine")
        # The summary names the files as the command wrote them: the scratch copies stand for what was given.
        if isinstance(base, Turbine):
            summary = summary.replace(f"the base {base_path}:", f"the base turbine {base.name!r}:")
        summary = summary.replace(os.path.join(scratch, "base.yaml"), str(base))
        if out is None:
            summary = "\n".join(line for line in summary.splitlines() if not line.startswith(f"Wrote {scratch}"))
            summary = summary.rstrip("\n") + "\n"
        found = [line.removeprefix("warning: ") for line in summary.splitlines() if line.startswith("warning: ")]
        turbine = Turbine._make(_discon.load_turbine(path), out, summary, found)
        _warn(found)
        return turbine
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# ---------------------------------------------------------------------------------------------------------------------
# Tuning.

# discon-tune's --near-rated-margin default: C 0.75 at the first design point, 1 at 3 m/s above rated.
_DEFAULT_MARGIN = (0.75, 3.0)


class Tuning:
    """What :func:`tune` decided: the parameter file's 23 values and the design report. A value: it compares, copies
    and pickles by its turbine (and is the same tuning again wherever it is loaded: the rules are deterministic).

    ``parameters``: the 23 keys in file order with their values. ``operating_points``: the report's steady points from
    cut-in to cut-out (and at the rated wind), a :class:`Table` (``wind``, ``generator_speed``, ...; its ``units`` as
    the report's CSV heads them). ``pitch_design``: per wind speed above rated, the pitch design and the speed loop it
    gives, the same way. ``warnings`` and ``notes``: the report's (the warnings also issued as
    :class:`DisconWarning`). ``report``: the report's text as ``discon-tune`` prints it. ``parameter_text``: the
    parameter file's text, as ``discon-tune`` writes it (with the table schedule, also the gain-schedule table and the
    rate limits, which :func:`read_parameters` shows as ``extensions``). ``turbine``: the turbine tuned, with the
    controller keys given to :func:`tune` in its controller section. ``schedule`` and ``near_rated_margin`` (C, DV):
    the tuner's options it was tuned with."""

    def __init__(self, *arguments, **keywords):
        raise TypeError("make a Tuning with discon.tune(turbine, ...)")

    @classmethod
    def _make(cls, result, turbine, schedule="table", near_rated_margin=None):
        tuning = object.__new__(cls)
        tuning._result = result
        tuning.turbine = turbine
        tuning.schedule = schedule
        tuning.near_rated_margin = tuple(near_rated_margin or _DEFAULT_MARGIN)
        tuning.parameters = dict(result.parameters)
        units = result.units
        tuning.operating_points = cls._table(result.operating_points, units["operating_points"])
        tuning.pitch_design = cls._table(result.pitch_design, units["pitch_design"])
        tuning.warnings = list(result.warnings)
        tuning.notes = list(result.notes)
        return tuning

    @staticmethod
    def _table(columns, units):
        names = {label: _column_name(label)[0] for label in columns}
        return Table({names[label]: np.asarray(values) for label, values in columns.items()},
                     {names[label]: unit for label, unit in units.items()},
                     [f"{label} [{unit}]" if unit else label for label, unit in units.items()])

    @property
    def report(self):
        """The design report's text, as ``discon-tune`` prints it."""
        return self._result.report

    @property
    def parameter_text(self):
        """The parameter file's text, as ``discon-tune`` writes it."""
        return self._result.text

    def write(self, path):
        """Writes the parameter file that ``discon-tune`` writes for this turbine, byte for byte (its folder made if
        need be, as ``discon-tune -o`` makes it)."""
        path = _path(path, "write", "path")
        folder = os.path.dirname(path)
        if folder:
            os.makedirs(folder, exist_ok=True)
        with open(path, "wb") as file:
            file.write(self._result.text.encode())

    def __eq__(self, other):
        if not isinstance(other, Tuning):
            return NotImplemented
        return self.turbine == other.turbine and self.parameter_text == other.parameter_text

    __hash__ = None

    def __reduce__(self):
        return _restore_tuning, (self.turbine, self.schedule, self.near_rated_margin)

    def __repr__(self):
        return (f"Tuning({self.turbine.name!r}: {self.schedule} schedule, "
                f"kp {self.parameters['Parameter.CPC.kp']:.6g} s, "
                f"Ti {self.parameters['Parameter.CPC.Ti']:.6g} s, k {self.parameters['Parameter.VSC.k']:.6g}; "
                f"{len(self.warnings)} warning(s))")


def _restore_tuning(turbine, schedule="table", near_rated_margin=_DEFAULT_MARGIN):
    return Tuning._make(_discon.tune(turbine._data, {}, None, schedule, *near_rated_margin), turbine, schedule,
                        near_rated_margin)


_SCHEDULES = ("table", "theta_K")


def _margin(value):
    """(C, DV) from C or (C, DV), as ``discon-tune --near-rated-margin C[,DV]`` takes it (DV 3 m/s by default)."""
    forms = "a number C or a pair (C, DV)"
    if _is_number(value):
        return float(value), _DEFAULT_MARGIN[1]
    if isinstance(value, (tuple, list)) and len(value) == 2 and all(_is_number(part) for part in value):
        return float(value[0]), float(value[1])
    _refuse("tune", "near_rated_margin", forms, value)


def tune(turbine, schedule="table", near_rated_margin=_DEFAULT_MARGIN, **controller):
    """Tunes the controller for the turbine (a :class:`Turbine` or a description's path) by the tuner's rules, as
    ``discon-tune`` does, and returns a :class:`Tuning`.

    ``schedule`` is ``discon-tune --schedule``: "table" (a gain-schedule table through every design point, the
    default) or "theta_K" (kp / (1 + theta / theta_K) with one Ti, no table). ``near_rated_margin`` is
    ``--near-rated-margin``: C or (C, DV), the table's gains C times the design's at the first design point, rising
    linearly to 1 at DV m/s above the rated wind (0 < C <= 1, DV > 0; 1 for no margin).

    The other keyword arguments are the description's ``controller`` keys (``pitch_natural_frequency``,
    ``pitch_damping``, ``region_2_start``, ``region_3_start``, ``region_2_5_slip``, ``fine_pitch``,
    ``filter_corner_frequency``, ``region_2_gain``, numbers, and ``region_3_torque``, "constant_power" or
    "constant_torque"); they replace the description's values, None leaves a key out (its default then holds), and
    each is checked as the description's reader checks it (DescriptionError). A turbine for which the rules give no
    controller raises TuningError."""
    turbine = _turbine(turbine, "tune")
    if not isinstance(schedule, str) or schedule not in _SCHEDULES:
        if not isinstance(schedule, str):
            _refuse("tune", "schedule", '"table" or "theta_K"', schedule)
        raise InputError(f'tune(): schedule takes "table" or "theta_K", not {schedule!r}')
    margin = _margin(near_rated_margin)
    if not (0.0 < margin[0] <= 1.0 and margin[1] > 0.0 and np.isfinite(margin[1])):
        raise InputError(f"tune(): near_rated_margin takes C or (C, DV) with 0 < C <= 1 and DV > 0, not "
                         f"{near_rated_margin!r}")
    keys = {}
    torque_mode = None
    for key, value in controller.items():
        if key == "region_3_torque":
            if value is not None and not isinstance(value, str):
                _refuse("tune", key, '"constant_power", "constant_torque" or None', value)
            torque_mode = value
            continue
        if value is not None and not _is_number(value):
            _refuse("tune", key, "a number or None", value)
        keys[key] = None if value is None else float(value)
    result = _discon.tune(turbine._data, keys, torque_mode, schedule, *margin)
    tuned = turbine if result.unchanged else Turbine._make(result.turbine, None)
    tuning = Tuning._make(result, tuned, schedule, margin)
    _warn(tuning.warnings)
    return tuning


# ---------------------------------------------------------------------------------------------------------------------
# Runs.

class _ParameterFile:
    """A parameter file for the controller: the path given, or a Tuning's text in a temporary file."""

    def __init__(self, parameters, function):
        self._temporary = None
        if isinstance(parameters, Tuning):
            handle, self.path = tempfile.mkstemp(prefix="discon-", suffix=".in")
            with os.fdopen(handle, "wb") as file:
                file.write(parameters.parameter_text.encode())
            self._temporary = self.path
        else:
            self.path = _existing(_path(parameters, function, "parameters", _PARAMETERS), "parameter file")

    def __enter__(self):
        return self.path

    def __exit__(self, *exception):
        if self._temporary:
            os.unlink(self._temporary)


def _library(library, function):
    if library is None:
        return default_library()
    return _existing(_path(library, function, "library", "None or a controller library's path (str or "
                                                         "os.PathLike)"), "controller library")


def _wind(wind):
    """The wind as the extension takes it: a float, a path, or (times, speeds) as lists."""
    if _is_number(wind):
        return float(wind)
    if _is_path(wind):
        return _existing(os.fspath(wind), "wind file", None)
    if isinstance(wind, np.ndarray):
        if wind.ndim == 2 and wind.shape[1] == 2 and np.issubdtype(wind.dtype, np.number):
            return wind[:, 0].astype(float).tolist(), wind[:, 1].astype(float).tolist()
        _refuse("simulate", "wind", _WIND, wind)
    if isinstance(wind, (tuple, list)) and len(wind) == 2:
        columns = []
        for part in wind:
            values = np.asarray(part) if isinstance(part, (list, tuple, np.ndarray)) else None
            if values is None or values.ndim != 1 or not (values.size == 0 or np.issubdtype(values.dtype, np.number)):
                _refuse("simulate", "wind", _WIND, wind)
            columns.append(values.astype(float).tolist())
        return tuple(columns)
    _refuse("simulate", "wind", _WIND, wind)


def simulate(turbine, parameters, wind, duration=None, turbulence=0.0, seed=1, library=None, output_step=0.05,
             substeps=4, show_output=False):
    """Flies the controller in closed loop around the turbine, as ``discon-sim`` does, and returns a :class:`Run`.

    ``turbine`` is a :class:`Turbine` or a description's path; ``parameters`` a :class:`Tuning` or a parameter file's
    path; ``wind`` a steady speed in m/s, a wind file's path (lines of time [s] and speed [m/s]), a pair of sequences
    (times, speeds) or an N x 2 array of rows (time, speed), the samples with the wind file's checks. ``duration`` [s]
    defaults to 600 s for a steady wind and to the last time of a wind file. ``turbulence`` is an intensity (0.1 is
    10 %) with the given ``seed``; ``output_step`` the interval of the rows, a whole multiple of 0.0125 s;
    ``substeps`` the turbine-model steps per controller interval (``discon-sim --substeps``). ``library`` is the
    controller to load (by default :func:`default_library`). What the controller prints is kept in ``Run.log``;
    ``show_output=True`` also passes it on to standard output as it comes.

    The run is the simulator's: the same settling in the wind of t = 0 before the run (left out of the outputs), the
    same model and the same numbers, bit for bit those of ``discon-sim --full-precision``. The GIL is released while it
    runs, and Ctrl-C (a kernel's interrupt) stops it within milliseconds with KeyboardInterrupt.

    A loaded controller library holds one state per process, whatever the turbine: runs in one process take turns
    (threads wait for one another). For runs in parallel use processes (``concurrent.futures.ProcessPoolExecutor``;
    Turbine and Tuning pickle by value), each of which loads its own copy; while runs go on in threads, start the
    processes with the "spawn" or "forkserver" method, since a process forked in the middle of a run would inherit
    the taken turn.

    Raises MissingFileError for a file that does not exist, WindError for a wind that cannot be used, InputError for
    a bad value, SimulationError when the library cannot be loaded or the controller reports a failure (with the
    simulator's message); the run's warnings are issued as :class:`DisconWarning`."""
    turbine = _turbine(turbine, "simulate")
    wind_argument = _wind(wind)
    duration = None if duration is None else _number(duration, "simulate", "duration", "None or a time in s")
    turbulence = _number(turbulence, "simulate", "turbulence", "an intensity (a number)")
    seed = _whole(seed, "simulate", "seed")
    if seed < 0:
        raise InputError(f"bad seed {seed}: expected a whole number from 0")
    output_step = _number(output_step, "simulate", "output_step", "a time in s")
    substeps = _whole(substeps, "simulate", "substeps")
    show_output = _flag(show_output, "simulate", "show_output")
    library = _library(library, "simulate")
    with _ParameterFile(parameters, "simulate") as path:
        _flush_python_output()
        rows, summary = _discon.simulate(turbine._data, path, wind_argument, duration, turbulence, seed, library,
                                         output_step, substeps, show_output)
    run = Run._from_rows(_discon.RUN_COLUMNS, rows, summary=summary["text"], label=summary["description"],
                         duration=summary["duration"], settling_time=summary["settling_time"],
                         settled=summary["settled"], controller_calls=summary["controller_calls"],
                         phases=list(summary["phases"]), warnings=list(summary["warnings"]), log=summary["log"])
    _warn(run.warnings)
    return run


def sweep(turbine, parameters, winds, library=None, substeps=4, show_output=False):
    """Runs each steady wind speed (no turbulence) until the means of two successive 20 s windows agree, as
    ``discon-sim --sweep`` does, and returns the steady table (:class:`Sweep`). ``winds`` is a sequence of wind speeds
    in m/s (at least one); the other arguments are those of :func:`simulate`. Runs take turns with ``simulate``;
    Ctrl-C stops a sweep as it stops a run."""
    turbine = _turbine(turbine, "sweep")
    if _is_number(winds) or isinstance(winds, (str, bytes, os.PathLike, Mapping)) or not hasattr(winds, "__iter__"):
        _refuse("sweep", "winds", "a sequence of wind speeds in m/s (numbers)", winds)
    speeds = list(winds)
    if not all(_is_number(speed) for speed in speeds):
        _refuse("sweep", "winds", "a sequence of wind speeds in m/s (numbers)", winds)
    if not speeds:
        raise InputError("sweep(): winds is empty: give at least one wind speed")
    substeps = _whole(substeps, "sweep", "substeps")
    show_output = _flag(show_output, "sweep", "show_output")
    library = _library(library, "sweep")
    with _ParameterFile(parameters, "sweep") as path:
        _flush_python_output()
        rows, log = _discon.sweep(turbine._data, path, [float(speed) for speed in speeds], library, substeps,
                                  show_output)
    table = Sweep._from_rows(_discon.SWEEP_COLUMNS, rows, log=log)
    table.settled = table.settled.astype(bool)
    table.valid = table.valid.astype(bool)
    return table


# ---------------------------------------------------------------------------------------------------------------------
# Parameter files.

class Finding(NamedTuple):
    """One problem ``discon-check`` reports: ``severity`` ("error" or "warning"), ``line`` (0 for none), ``key`` (the
    key it is about, "" for the file as a whole) and ``message``."""

    severity: str
    line: int
    key: str
    message: str


_STATUS = {0: "clean", 1: "warnings only", 2: "the file cannot be read through",
           3: "the controller refuses it at set-up"}


class CheckResult:
    """What :func:`check` found: ``findings`` (a list of :class:`Finding`, which iterating and indexing the result also
    give), ``status``, the exit status ``discon-check`` would give (0 clean, 1 warnings only, 2 the file cannot be read
    through, 3 the controller refuses it at set-up), ``ok`` (status 0 or 1), ``report``, the command's full report,
    and ``log``, what the controller printed."""

    columns = ("severity", "line", "key", "message")

    def __init__(self, findings, status, report, log):
        self.findings = list(findings)
        self.status = status
        self.report = report
        self.log = log

    @property
    def ok(self):
        """True where the controller takes the file (status 0 or 1)."""
        return self.status < 2

    def __iter__(self):
        return iter(self.findings)

    def __len__(self):
        return len(self.findings)

    def __getitem__(self, index):
        return self.findings[index]

    def to_dataframe(self):
        """The findings as a pandas DataFrame, a row each. Needs pandas."""
        try:
            import pandas
        except ImportError as error:
            raise ImportError(f"to_dataframe() needs pandas, which this Python ({sys.executable}) does not have: "
                              "install it (Debian: apt install python3-pandas; or pip install pandas), or use "
                              "to_csv() or the findings") from error
        return pandas.DataFrame([tuple(finding) for finding in self.findings], columns=list(self.columns))

    def to_csv(self, path):
        """Writes the findings as CSV: severity, line, key, message."""
        text = io.StringIO()
        writer = csv.writer(text, lineterminator="\n")
        writer.writerow(self.columns)
        writer.writerows(tuple(finding) for finding in self.findings)
        with open(_path(path, "to_csv", "path"), "w", encoding="utf-8") as file:
            file.write(text.getvalue())

    def __eq__(self, other):
        if not isinstance(other, CheckResult):
            return NotImplemented
        return vars(self) == vars(other)

    __hash__ = None

    def __repr__(self):
        errors = sum(finding.severity == "error" for finding in self.findings)
        lines = [f"CheckResult(status={self.status}: {_STATUS.get(self.status, '?')}; {errors} error(s), "
                 f"{len(self.findings) - errors} warning(s))"]
        lines += [f"  {finding.severity}: {'line ' + str(finding.line) + ': ' if finding.line else ''}{finding.message}"
                  for finding in self.findings]
        return "\n".join(lines)


def check(parameter_file, turbine=None, show_output=False):
    """Checks a parameter file with the controller's own reader, binding and set-up rule, as ``discon-check`` does;
    with a turbine (a :class:`Turbine` or a description's path) also against that turbine. Returns a
    :class:`CheckResult`. A missing file raises MissingFileError; ``show_output`` as for :func:`simulate`."""
    path = _existing(_path(parameter_file, "check", "parameter_file"), "parameter file")
    turbine = None if turbine is None else _turbine(turbine, "check")
    show_output = _flag(show_output, "check", "show_output")
    _flush_python_output()
    result = _discon.check(path, None if turbine is None else turbine._data, show_output)
    return CheckResult([Finding(*finding) for finding in result["findings"]], result["status"], result["report"],
                       result["log"])


class BoundParameters:
    """What :func:`read_parameters` gives: ``path``; ``values``, the 23 bound values by key in binding order (-1 for a
    missing key); ``extensions``, the optional keys that extend the law as the controller binds them, where the file
    gives them: the gain-schedule table (``Parameter.CPC.GS.theta`` [rad], ``.kp`` [s], ``.Ti`` [s], read-only arrays;
    a table the set-up refuses binds as none) and the rate limits (``Parameter.VSC.M_g_rate_max`` [N m/s],
    ``Parameter.CPC.theta_rate_max`` [rad/s]); ``log``, what the reader printed; ``problem``, why the controller's
    set-up would fail (the text the host gets with fail = -1), or "" when it succeeds; ``ok``, no problem."""

    def __init__(self, path, values, log, problem, extensions=None):
        self.path, self.values, self.log, self.problem = path, dict(values), log, problem
        self.extensions = {key: _read_only(value) if isinstance(value, np.ndarray) else value
                           for key, value in (extensions or {}).items()}

    @property
    def ok(self):
        """True where the controller's set-up takes the file."""
        return not self.problem

    def __eq__(self, other):
        if not isinstance(other, BoundParameters):
            return NotImplemented
        mine, theirs = dict(vars(self)), dict(vars(other))
        extensions, others = mine.pop("extensions"), theirs.pop("extensions")
        return mine == theirs and extensions.keys() == others.keys() and all(
            np.array_equal(extensions[key], others[key]) for key in extensions)

    def __reduce__(self):
        return BoundParameters, (self.path, self.values, self.log, self.problem, self.extensions)

    __hash__ = None

    def __repr__(self):
        state = "set-up succeeds" if self.ok else f"set-up fails: {self.problem}"
        extra = f" and {len(self.extensions)} optional" if self.extensions else ""
        return f"BoundParameters({self.path!r}: {len(self.values)} values{extra}; {state})"


def read_parameters(path):
    """Reads a parameter file with the library's own reader and binds it as ``DISCON`` does at set-up; returns
    :class:`BoundParameters`. A missing file raises MissingFileError, a folder InputError."""
    path = _existing(_path(path, "read_parameters", "path"), "parameter file")
    result = _discon.read_parameters(path)
    return BoundParameters(path, result["values"], result["log"], result["problem"], result["extensions"])


# ---------------------------------------------------------------------------------------------------------------------
# OpenFAST decks.

class DeckChange(NamedTuple):
    """One value the written deck has differently from the model: ``file`` (the written file), ``original`` (the
    model's file it copies, "" for a file the model does not have), ``line`` (1-based; 0 for a new file), ``key``,
    ``old`` and ``new`` (the values as written, quotes included)."""

    file: str
    original: str
    line: int
    key: str
    old: str
    new: str


class WrittenDeck:
    """What :func:`write_openfast` wrote: ``written``, the paths of every file written (the main file first);
    ``main_file``; ``folder``, the output folder as given; ``changes``, every value changed (:class:`DeckChange`, file
    by file, in line order); ``referred``, files the deck names outside itself (absolute paths: binary wind files);
    ``operating_point``, the tuned controller's steady point the initial conditions were set to (a dict: ``wind``
    [m/s], ``rotor_speed`` [rpm], ``pitch`` [deg], ``torque`` [N m], ``electrical_power`` [W], ``pitch_regulated``,
    ``turbine``, ``turbine_origin``, ``wind_origin``), or None; ``notes`` and ``warnings`` (the warnings also issued as
    :class:`DisconWarning`); ``summary``, the text ``discon-openfast`` prints; ``command``, the command that runs the
    deck (``openfast DIR/NAME.fst``); ``log``, what the controller's reader printed."""

    _FIELDS = ("folder", "main_file", "written", "changes", "referred", "operating_point", "notes", "warnings",
               "summary", "command", "log")

    def __init__(self, folder, main_file, written, changes, referred, operating_point, notes, warnings, summary,
                 command, log):
        self.folder, self.main_file, self.written = folder, main_file, list(written)
        self.changes = [DeckChange(*change) for change in changes]
        self.referred = list(referred)
        self.operating_point = None if operating_point is None else dict(operating_point)
        self.notes, self.warnings = list(notes), list(warnings)
        self.summary, self.command, self.log = summary, command, log

    def __eq__(self, other):
        if not isinstance(other, WrittenDeck):
            return NotImplemented
        return vars(self) == vars(other)

    __hash__ = None

    def __reduce__(self):
        return WrittenDeck, tuple(getattr(self, name) for name in self._FIELDS)

    def __repr__(self):
        return (f"WrittenDeck({self.folder!r}: {len(self.written)} files, {len(self.changes)} changes, "
                f"{len(self.warnings)} warning(s); run: {self.command})")


def _tuned_name(turbine):
    """The parameter file's name for a Tuning of this turbine: discon-tune's NAME-tuned.in."""
    if turbine.path:
        stem = os.path.splitext(os.path.basename(turbine.path))[0]
    else:
        stem = re.sub(r"[^0-9A-Za-z_.-]+", "-", turbine.name).strip("-.") or "turbine"
    return f"{stem}-tuned.in"


def write_openfast(fst, parameters, out, turbine=None, library=None, wind=None, tmax=None, correctors=None,
                   show_output=False):
    """Writes a copy of the OpenFAST v4 model ``fst`` into the folder ``out`` with this controller installed, as
    ``discon-openfast`` does, and returns a :class:`WrittenDeck` (``.written``: the paths it wrote).

    The copy holds the main file and every file it names, in their relative layout (binary wind files are referred to
    by absolute path); the model's own files are not changed. In the copy's ServoDyn: PCMode 5, VSContrl 5,
    DLL_FileName the library (absolute), DLL_InFile the parameter file (copied beside it), DLL_ProcName "DISCON",
    DLL_DT 0.0125, Ptch_Cntrl 0; the main file's DT becomes the largest step not above the deck's that divides
    0.0125 s where it does not; ElastoDyn's RotSpeed and BlPitch are the tuned controller's steady point at the wind's
    starting speed. ``out`` must not exist or be empty.

    ``parameters`` is a :class:`Tuning` or a parameter file's path (``--params``; a Tuning's file is written as
    ``NAME-tuned.in``); ``turbine`` the description of the steady point (``--turbine``: a :class:`Turbine` or a
    description's path; by default a Tuning's turbine, or the description the parameter file's first line names).
    ``library`` is the controller library the deck loads (by default :func:`default_library`, the package's own
    copy). ``wind`` is a steady uniform wind speed in m/s or a uniform wind file's path (``--wind``; None keeps the
    deck's wind); ``tmax`` the run length TMax [s]; ``correctors`` BeamDyn's NumCrctn. What the controller's reader
    prints is kept in ``log``; ``show_output=True`` also passes it on.

    Raises MissingFileError for a file that does not exist; ParameterFileError (a DeckError) with ``findings`` for a
    parameter file that ``discon-check`` refuses; DeckError (an InputError, with the command's ``status``) for a model,
    turbine description, library or wind file that cannot be used or an output folder that is not empty. Nothing is
    written on any error."""
    if not hasattr(_discon, "write_openfast"):
        raise NotImplementedError("this build of discon has no OpenFAST deck writer")
    fst = _existing(_path(fst, "write_openfast", "fst"), "OpenFAST model", DeckError)
    out = _path(out, "write_openfast", "out")
    if turbine is not None and not isinstance(turbine, Turbine):
        turbine = _existing(_path(turbine, "write_openfast", "turbine", "None, " + _TURBINE), "turbine description",
                            DescriptionError)
    library = _library(library, "write_openfast")
    speed = wind_file = None
    if _is_number(wind):
        speed = float(wind)
    elif _is_path(wind):
        wind_file = _existing(os.fspath(wind), "wind file", WindError)
    elif wind is not None:
        _refuse("write_openfast", "wind", "None, a steady wind speed in m/s (a number) or a uniform wind file's path "
                                          "(str or os.PathLike)", wind)
    tmax = None if tmax is None else _number(tmax, "write_openfast", "tmax", "None or a run length in s")
    correctors = None if correctors is None else _whole(correctors, "write_openfast", "correctors",
                                                        "None or a whole number (int)")
    show_output = _flag(show_output, "write_openfast", "show_output")
    scratch = tempfile.mkdtemp(prefix="discon-deck-")
    try:
        shown = {}
        if isinstance(parameters, Tuning):
            if turbine is None:
                turbine = parameters.turbine
            parameter_path = os.path.join(scratch, _tuned_name(parameters.turbine))
            with open(parameter_path, "wb") as file:
                file.write(parameters.parameter_text.encode())
            shown[parameter_path] = f"the tuning of {parameters.turbine.name!r}"
        else:
            parameter_path = _existing(_path(parameters, "write_openfast", "parameters", _PARAMETERS),
                                       "parameter file")
        if isinstance(turbine, Turbine):
            if turbine.path and os.path.isfile(turbine.path):
                turbine = turbine.path
            else:
                path = os.path.join(scratch, "turbine", "turbine.yaml")
                os.makedirs(os.path.dirname(path))
                turbine.to_yaml(path)
                shown[path] = f"the turbine {turbine.name!r}"
                turbine = path
        _flush_python_output()
        result = _discon.write_openfast(fst, parameter_path, out, turbine, library, speed, wind_file, tmax,
                                        correctors, show_output)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    def named(text):
        for path, name in shown.items():
            text = text.replace(path, name)
        return text

    if "error" in result:
        message = named(result["error"])
        if result["findings"] is not None:
            raise ParameterFileError(message, result["status"],
                                     [Finding(*finding) for finding in result["findings"]])
        raise DeckError(message, result["status"])
    point = result["operating_point"]
    if point is not None:
        point["turbine"] = named(point["turbine"])
    deck = WrittenDeck(result["folder"], result["main_file"], result["written"], result["changes"],
                       result["referred"], point, [named(note) for note in result["notes"]],
                       [named(warning) for warning in result["warnings"]], named(result["summary"]),
                       result["command"], result["log"])
    _warn(deck.warnings)
    return deck
