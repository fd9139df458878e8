"""Where the tests find the command lines they hold the package to, and the examples."""

import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
EXAMPLES = pathlib.Path(os.environ.get("DISCON_EXAMPLES", ROOT / "examples"))
SIM = os.environ.get("DISCON_SIM", str(BUILD / "tools/sim/discon-sim"))
TUNE = os.environ.get("DISCON_TUNE", str(BUILD / "tools/tune/discon-tune"))
CHECK = os.environ.get("DISCON_CHECK", str(BUILD / "tools/check/discon-check"))
TEST_DATA = ROOT / "tests/data"


def run(*command, cwd=None):
    """Runs a command line; returns (exit status, stdout, stderr)."""
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture(scope="session")
def reference():
    import discon

    return discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml")


@pytest.fixture
def reference_copy(tmp_path):
    """The reference description in a scratch folder, its table beside it, for tests that change the text."""
    (tmp_path / "vorn5mw-cp.txt").write_bytes((EXAMPLES / "vorn5mw-cp.txt").read_bytes())
    description = tmp_path / "vorn5mw.yaml"
    description.write_text((EXAMPLES / "vorn5mw.yaml").read_text())
    return description


def pytest_configure(config):
    # The tunings' and runs' warnings are the tools' findings about the reference turbine, not faults of the tests;
    # the tests that hold the package to issuing them catch them with pytest.warns.
    config.addinivalue_line("filterwarnings", "ignore::discon.DisconWarning")


def pytest_report_header(config):
    import discon

    return f"discon {discon.__version__} from {os.path.dirname(discon.__file__)}"
