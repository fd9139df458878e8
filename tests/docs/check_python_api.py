#!/usr/bin/env python3
"""Holds docs/python.md to the package: a section for every name in ``discon.__all__`` and none for another name,
each function's signature as ``inspect.signature`` gives it, and every public method and property of each class
named in its class's section. Names whose docstring is missing are listed as notes.

A section is a level-3 heading that starts with a code span: ``### `simulate(turbine, parameters, ...)` `` for a
function, ``### `Turbine` `` for a class or an exception. Run with the built package on PYTHONPATH."""

import argparse
import inspect
import pathlib
import re
import sys

import discon

HEADING = re.compile(r"^###\s+`([A-Za-z_][A-Za-z0-9_]*)(\(.*\))?`")


def sections(page):
    """{name: (line, signature or None, the section's text)}."""
    found = {}
    current = None
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        match = HEADING.match(line)
        if match:
            current = match.group(1)
            found[current] = [number, match.group(2), ""]
        elif line.startswith("#"):
            current = None
        elif current is not None:
            found[current][2] += line + "\n"
    return found


def own_members(cls):
    """The public methods and properties a class defines itself (not those of object or Exception)."""
    return sorted(name for name, value in vars(cls).items()
                  if not name.startswith("_") and (callable(value) or isinstance(value, (property, classmethod,
                                                                                          staticmethod))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, type=pathlib.Path, help="docs/python.md")
    arguments = parser.parse_args()
    documented = sections(arguments.page)
    page = arguments.page.name
    problems = []
    notes = []
    for name in discon.__all__:
        value = getattr(discon, name)
        if name not in documented:
            problems.append(f"{page}: discon.{name} has no section (### `{name}...`)")
            continue
        line, signature, text = documented[name]
        if inspect.isfunction(value):
            actual = str(inspect.signature(value))
            if signature != actual:
                problems.append(f"{page}:{line}: {name}{signature or ''} is documented, the package has {name}{actual}")
        elif signature:
            problems.append(f"{page}:{line}: {name} is a class: its heading takes no signature")
        if inspect.isclass(value):
            for member in own_members(value):
                if f"`.{member}" not in text and f"`{name}.{member}" not in text:
                    problems.append(f"{page}:{line}: {name}.{member} is not named in the section of {name}")
                elif not inspect.getdoc(getattr(value, member)):
                    notes.append(f"{name}.{member} has no docstring")
        if "__doc__" not in vars(value) if inspect.isclass(value) else not inspect.getdoc(value):
            notes.append(f"{name} has no docstring of its own")
    for name, (line, _, _) in documented.items():
        if name not in discon.__all__:
            problems.append(f"{page}:{line}: {name} is documented but not in discon.__all__")
    for note in notes:
        print(f"note: {note}")
    for problem in problems:
        print(problem)
    print(f"{len(discon.__all__)} public names, {len(documented)} sections, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
