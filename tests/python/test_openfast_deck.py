"""write_openfast(), held to discon-openfast on the repository's small deck."""

import hashlib
import os
import pickle

import pytest

import discon
from conftest import BUILD, EXAMPLES, ROOT, TEST_DATA, run

SMALL = ROOT / "tests/data/openfast"
OPENFAST = os.environ.get("DISCON_OPENFAST", str(BUILD / "tools/deck/discon-openfast"))


def checksums(folder):
    return {path.relative_to(folder): hashlib.sha256(path.read_bytes()).hexdigest()
            for path in sorted(folder.rglob("*")) if path.is_file()}


@pytest.fixture(scope="module")
def tuned(reference, tmp_path_factory):
    """The reference turbine's parameter file, as discon-tune writes it (its first line names the description)."""
    path = tmp_path_factory.mktemp("tuned") / "vorn5mw-tuned.in"
    discon.tune(reference).write(path)
    return path


def test_the_deck_is_the_commands_byte_for_byte(tuned, tmp_path):
    before = checksums(SMALL)
    library = discon.default_library()
    deck = discon.write_openfast(SMALL / "breeze10.fst", tuned, tmp_path / "python", wind=12, tmax=45,
                                 library=library)
    status, out, err = run(OPENFAST, SMALL / "breeze10.fst", "--params", tuned, "--library", library,
                           "-o", tmp_path / "cli", "--wind", "12", "--tmax", "45")
    assert status == 0, err
    assert checksums(tmp_path / "python") == checksums(tmp_path / "cli")
    assert checksums(SMALL) == before, "the model's own files changed"
    assert deck.summary == out.replace(str(tmp_path / "cli"), str(tmp_path / "python"))

    # What it wrote, and what it changed, line by line.
    assert deck.written[0] == deck.main_file == str(tmp_path / "python" / "breeze10.fst")
    assert all(os.path.isfile(path) for path in deck.written)
    assert deck.command == f"openfast {deck.main_file}"
    servo = {change.key: change.new for change in deck.changes if change.file.endswith("_servodyn.dat")}
    assert servo["DLL_DT"] == "0.0125" and servo["DLL_FileName"] == f'"{library}"'
    assert servo["DLL_InFile"] == '"vorn5mw-tuned.in"'
    assert ("TMax", "30", "45") in [(c.key, c.old, c.new) for c in deck.changes]
    assert deck.operating_point["wind"] == 12 and deck.operating_point["pitch_regulated"]
    assert repr(deck) == (f"WrittenDeck({str(tmp_path / 'python')!r}: {len(deck.written)} files, "
                          f"{len(deck.changes)} changes, 0 warning(s); run: {deck.command})")
    assert pickle.loads(pickle.dumps(deck)) == deck


def test_a_tuning_and_a_turbine_go_in_as_values(reference, tuned, tmp_path):
    # The package's own library by default; a Tuning's file is NAME-tuned.in, the same bytes as the tuner's.
    deck = discon.write_openfast(SMALL / "breeze10.fst", discon.tune(reference), tmp_path / "deck",
                                 turbine=reference.replace(name="VORN copy"))
    assert f'"{discon.default_library()}"' in [change.new for change in deck.changes if change.key == "DLL_FileName"]
    assert (tmp_path / "deck" / "vorn5mw-tuned.in").read_bytes() == tuned.read_bytes()
    assert deck.operating_point["turbine"] == "the turbine 'VORN copy'"
    assert "discon-deck-" not in deck.summary


@pytest.mark.parametrize("name, finding", [
    ("check_ti_negative.in", ("error", 3, "Parameter.CPC.Ti", "Parameter.CPC.Ti = -2.333333 (must be positive)")),
    ("check_missing_key.in", ("error", 0, "Parameter.CPC.Ti", "Parameter.CPC.Ti is missing")),
])
def test_a_refused_parameter_file_carries_the_checks_findings(reference, tmp_path, name, finding):
    path = TEST_DATA / name
    with pytest.raises(discon.ParameterFileError) as raised:
        discon.write_openfast(SMALL / "breeze10.fst", path, tmp_path / "deck", turbine=reference)
    error = raised.value
    assert error.status == 3 and isinstance(error, discon.DeckError) and isinstance(error, ValueError)
    assert tuple(error.findings[0])[:2] == finding[:2] and error.findings[0].key == finding[2]
    assert finding[3] in error.findings[0].message
    assert error.findings == discon.check(path).findings
    status, _, err = run(OPENFAST, SMALL / "breeze10.fst", "--params", path, "--turbine", EXAMPLES / "vorn5mw.yaml",
                         "-o", tmp_path / "cli")
    assert status == 3 and err == "".join(f"discon-openfast: {line}\n" for line in str(error).splitlines())
    assert not (tmp_path / "deck").exists()
    copied = pickle.loads(pickle.dumps(error))
    assert (str(copied), copied.status, copied.findings) == (str(error), 3, error.findings)


def test_other_refusals_are_deck_errors_and_write_nothing(tuned, tmp_path):
    (tmp_path / "full").mkdir()
    (tmp_path / "full" / "file").write_text("")
    cases = [
        (dict(out=tmp_path / "full"), "exists and is not an empty folder"),
        (dict(parameters=EXAMPLES / "vorn5mw.in"), "names no turbine description"),
        (dict(wind=80.0), "a wind speed above 0 and at most 70 m/s"),
    ]
    for change, message in cases:
        arguments = dict(fst=SMALL / "breeze10.fst", parameters=tuned, out=tmp_path / "deck") | change
        with pytest.raises(discon.DeckError) as raised:
            discon.write_openfast(**arguments)
        assert type(raised.value) is discon.DeckError and raised.value.status == 2
        assert message in str(raised.value)
        assert not (tmp_path / "deck").exists()
