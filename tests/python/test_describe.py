"""describe(), held to discon-describe: on the small model in the tests' data and on the shared OpenFAST deck."""

import os
import pathlib

import pytest

import discon
from conftest import EXAMPLES, ROOT, run

DESCRIBE = os.environ.get("DISCON_DESCRIBE", str(ROOT / "build/tools/describe/discon-describe"))
SHARED_DECK = pathlib.Path(os.environ.get("DISCON_SHARED_DECK", ROOT.parent / "shared/openfast/vorn5mw"))
SMALL_MODEL = ROOT / "tests/data/openfast/breeze10.fst"

pytestmark = pytest.mark.skipif(not hasattr(discon._discon, "describe"), reason="built without the describe command")


@pytest.fixture
def base(tmp_path):
    """The reference description without what a model gives (air_density, rotor, drivetrain)."""
    kept, keep = [], True
    for line in (EXAMPLES / "vorn5mw.yaml").read_text().splitlines():
        if line and line[0] not in " #":
            keep = line.split(":")[0] not in ("air_density", "rotor", "drivetrain")
        if keep:
            kept.append(line)
    path = tmp_path / "base.yaml"
    path.write_text("\n".join(kept) + "\n")
    return path


@pytest.mark.parametrize("model, options", [
    (SMALL_MODEL, {"tsr": (2, 12, 0.5), "pitch": (-2, 30, 1), "wind": 9.5}),
    (SHARED_DECK / "vorn5mw.fst", {}),
])
def test_describe_writes_what_discon_describe_writes(tmp_path, base, model, options):
    if not model.exists():
        pytest.skip(f"the shared OpenFAST deck is absent: {model}")
    (tmp_path / "cli").mkdir()
    arguments = []
    for key, value in options.items():
        arguments += [f"--{key}", ":".join(str(v) for v in value) if isinstance(value, tuple) else value]
    status, printed, _ = run(DESCRIBE, model, "--base", base, "-o", tmp_path / "cli/turbine.yaml", *arguments)
    assert status in (0, 1)
    turbine = discon.describe(model, base=base, out=tmp_path / "turbine.yaml", **options)
    for name in ("turbine.yaml", "turbine-performance.txt"):
        assert (tmp_path / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    assert turbine.summary.splitlines()[:5] == printed.splitlines()[:5]
    assert turbine.warnings == [line[len("warning: "):] for line in printed.splitlines()
                                if line.startswith("warning: ")]
    assert turbine.performance == discon.Turbine.from_yaml(tmp_path / "cli/turbine.yaml").performance


def test_a_turbine_serves_as_the_base(reference, base):
    from_file = discon.describe(SMALL_MODEL, base=base)
    from_turbine = discon.describe(SMALL_MODEL, base=reference)
    assert from_turbine == from_file
    # Nothing of a described turbine stays on disk without out=: it has no file of its own.
    assert from_file.path is None and from_turbine.path is None


def test_a_base_may_hold_the_models_own_figures(tmp_path, base):
    described = discon.describe(SMALL_MODEL, base=base, out=tmp_path / "full.yaml")
    assert described.path == str(tmp_path / "full.yaml")
    # The full description as a base: its figures are the model's, so the command's refusal does not apply.
    assert discon.describe(SMALL_MODEL, base=tmp_path / "full.yaml") == described
    text = (tmp_path / "full.yaml").read_text()
    figure = next(line for line in text.splitlines() if line.startswith("  gearbox_ratio:"))
    (tmp_path / "full.yaml").write_text(text.replace(figure, "  gearbox_ratio: 26.0"))
    refusal = r"^[^\n]*drivetrain.gearbox_ratio: \"26.0\" in .*but the model gives 25 [^\n]*$"
    with pytest.raises(discon.DescriptionError, match=refusal):
        discon.describe(SMALL_MODEL, base=tmp_path / "full.yaml")


@pytest.mark.parametrize("arguments, error, message", [
    ({"base": None}, discon.DescriptionError, "without a base description the model gives no operation and limits"),
    ({"base": EXAMPLES / "vorn5mw.yaml"}, discon.DescriptionError, "air_density"),
    ({"base": "base.yaml", "fst": "missing.fst"}, discon.MissingFileError, "missing.fst: cannot open"),
])
def test_describe_errors(tmp_path, base, arguments, error, message):
    arguments = {"fst": SMALL_MODEL} | arguments
    if arguments["base"] == "base.yaml":
        arguments["base"] = base
    with pytest.raises(error, match=message):
        discon.describe(arguments.pop("fst"), **arguments)
