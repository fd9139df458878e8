"""The discon tools from Python: turbine descriptions, tuning, closed-loop simulation and parameter-file checks.

The same C++ code as ``discon-describe``, ``discon-tune``, ``discon-sim`` and ``discon-check`` runs underneath: the
results are those of the command lines, as numpy arrays and Python values. Every tabular result holds its columns as
attributes with their units in ``units`` (``run.units["generator_speed"] == "rad/s"``); the units are those of the
files and CSVs (SI, with pitch in deg and rotor speed in rpm where the CSV has them).

    import discon
    turbine = discon.Turbine.from_yaml("examples/vorn5mw.yaml")
    tuning = discon.tune(turbine, pitch_natural_frequency=0.5)
    run = discon.simulate(turbine, tuning, "examples/wind/step_across_rated.txt")
    run.generator_speed.max()
"""

try:
    import numpy as _numpy  # noqa: F401
except ImportError as _error:
    import sys as _sys

    raise ImportError(f"discon needs numpy, which this Python ({_sys.executable}) does not have. The package is built "
                      "for the Python that has Debian's python3-numpy and python3-pybind11 (/usr/bin/python3): run "
                      "`make python` in the checkout and use .venv/bin/python, or see the README's \"From Python\"") \
        from _error

from . import _discon
from ._api import (BoundParameters, CheckResult, DeckChange, Finding, Performance, Run, Sweep, Table, Tuning, Turbine,
                   WrittenDeck, check, default_library, describe, read_parameters, simulate, sweep, tune,
                   write_openfast)
from ._errors import (DeckError, DescriptionError, DisconWarning, Error, InputError, MissingFileError,
                      ParameterFileError, SimulationError, TuningError, WindError)

__version__ = _discon.VERSION

__all__ = [
    # functions
    "describe", "tune", "simulate", "sweep", "check", "read_parameters", "write_openfast", "default_library",
    # values and results
    "Turbine", "Performance", "Tuning", "Table", "Run", "Sweep", "CheckResult", "Finding", "BoundParameters",
    "WrittenDeck", "DeckChange",
    # exceptions and warnings
    "Error", "MissingFileError", "InputError", "DescriptionError", "TuningError", "WindError", "DeckError",
    "ParameterFileError", "SimulationError", "DisconWarning",
]


# The API's own home in tracebacks and reprs (pickles find the classes there too).
for _name in __all__:
    globals()[_name].__module__ = __name__
del _name


def __dir__():
    return sorted(__all__ + ["__version__"])
