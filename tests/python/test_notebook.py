"""The examples as notebooks: each script's cells run in a Jupyter kernel (nbclient), with nothing of the controller's
standard output in any cell."""

import asyncio
import json
import os
import re
import sys

import pytest

import discon
from conftest import EXAMPLES, ROOT

nbformat = pytest.importorskip("nbformat", reason="needs Debian's python3-nbclient")
nbclient = pytest.importorskip("nbclient", reason="needs Debian's python3-nbclient")
pytest.importorskip("ipykernel", reason="needs Debian's python3-ipykernel")


def notebook(script):
    """The script's cells (split at "# %%" lines) as a notebook; a "# %% [markdown]" cell's comments become text."""
    cells = []
    for part in re.split(r"^# %%", script.read_text(), flags=re.M)[1:]:
        head, _, body = part.partition("\n")
        if head.strip() == "[markdown]":
            cells.append(nbformat.v4.new_markdown_cell("\n".join(line[2:] for line in body.strip().splitlines())))
        else:
            cells.append(nbformat.v4.new_code_cell(("#" + head + "\n" if head.strip() else "") + body.strip()))
    return nbformat.v4.new_notebook(cells=cells)


@pytest.fixture
def kernel(tmp_path, monkeypatch):
    """A kernel of this very Python, so that it imports the discon under test (installed, editable or the build's)."""
    folder = tmp_path / "kernels/discon-test"
    folder.mkdir(parents=True)
    (folder / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-Xfrozen_modules=off", "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "discon tests", "language": "python"}))
    monkeypatch.setenv("JUPYTER_PATH", str(tmp_path))
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join(
        [os.path.dirname(os.path.dirname(discon.__file__))] + os.environ.get("PYTHONPATH", "").split(os.pathsep)))
    return "discon-test"


@pytest.mark.parametrize("example", ["tune_and_fly.py", "describe_tune_sweep.py"])
def test_an_example_as_a_notebook_shows_no_controller_output(kernel, tmp_path, monkeypatch, example):
    monkeypatch.setenv("DISCON_FIGURE", str(tmp_path / "figure.png"))
    book = notebook(ROOT / "examples/python" / example)
    client = nbclient.NotebookClient(book, timeout=120, kernel_name=kernel, resources={"metadata": {"path": str(ROOT)}})
    asyncio.run(client.async_execute())  # an event loop of its own, closed again
    assert (tmp_path / "figure.png").stat().st_size > 10000
    # What the controller prints: its banner and its reader's lines.
    banner = discon.simulate(discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml"), EXAMPLES / "vorn5mw.in", 8.0,
                             duration=1.0).log
    marks = ["Reading parameter file"] + [line.strip() for line in banner.splitlines() if "*" in line]
    shown = [output.get("text", "") for cell in book.cells if cell.cell_type == "code" for output in cell.outputs]
    assert any("figure:" in text for text in shown)
    for text in shown:
        assert not any(mark in text for mark in marks), text
