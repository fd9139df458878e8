"""The exceptions and the warning class of the package: one base, :class:`Error`, and a class per kind of fault, each
also a subclass of the built-in exception a Python user would catch for it."""

import errno


class Error(Exception):
    """The base of every exception the package raises for a fault of its own (not a wrong argument type)."""


class MissingFileError(Error, FileNotFoundError):
    """A file named to a function does not exist: a description, a parameter file, a wind file, a model, a library.
    ``filename`` is the file's path as given."""

    def __init__(self, message, filename=None):
        super().__init__(message)
        self.errno, self.strerror, self.filename = errno.ENOENT, message, filename

    def __str__(self):
        return self.args[0]

    def __reduce__(self):
        # OSError's own would drop the filename, which is no argument of its here.
        return type(self), (self.args[0], self.filename)


class InputError(Error, ValueError):
    """A value that cannot be used: an argument out of its range, or a file whose contents the tools refuse."""


class DescriptionError(InputError):
    """A turbine description, performance table, OpenFAST model or base description that cannot be used; the message
    is the tools' own, ``FILE:LINE: key: what``."""


class TuningError(InputError):
    """The tuner's rules give no controller for the turbine (the message says why)."""


class WindError(InputError):
    """A wind file or wind samples that cannot be used; the message is the simulator's."""


class DeckError(InputError):
    """An OpenFAST deck that :func:`write_openfast` cannot write: a model, turbine description, controller library or
    wind file that cannot be used, or an output folder that exists and is not empty. Nothing is written. ``status`` is
    the exit status ``discon-openfast`` gives (2, or 3 for a parameter file the controller refuses); the message is the
    command's, a line per fault."""

    def __init__(self, message, status=2):
        super().__init__(message)
        self.status = status

    def __reduce__(self):
        return type(self), (self.args[0], self.status)


class ParameterFileError(DeckError):
    """A parameter file that ``discon-check`` refuses (status 3: the controller refuses it at set-up; 2: it cannot be
    read through), so no deck is written with it. ``findings`` are the check's (:class:`Finding`, one a line of the
    message)."""

    def __init__(self, message, status=3, findings=()):
        super().__init__(message, status)
        self.findings = list(findings)

    def __reduce__(self):
        return type(self), (self.args[0], self.status, self.findings)


class SimulationError(Error, RuntimeError):
    """The controller library cannot be loaded, or the controller reported a failure during a run (its message).
    ``log`` holds what the controller printed before."""

    log = ""


class DisconWarning(UserWarning):
    """What a result's ``warnings`` hold, issued through :mod:`warnings` as the result is made: a run outside the
    performance table, a turbine that had not settled, a tuning's or a description's warnings."""
