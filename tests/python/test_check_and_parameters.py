"""The checker and the library's reader, held to discon-check and to the controller itself."""

import pytest

import discon
from conftest import CHECK, EXAMPLES, ROOT, TEST_DATA, run

FILES = ["check_clean.in", "check_misspelt.in", "check_stop.in", "check_not_finite.in", "check_key_twice.in",
         "check_rated_far.in", "params_missing_keys.in"]


def quiet_lines(path, findings):
    """The findings as discon-check --quiet prints them."""
    return "".join(f"{path}{':' + str(line) if line else ''}: {severity}: {message}\n"
                   for severity, line, _, message in findings)


@pytest.mark.parametrize("name", FILES)
@pytest.mark.parametrize("against", [None, "vorn5mw.yaml"])
def test_check_reports_what_discon_check_reports(name, against):
    path = TEST_DATA / name
    options = ["--turbine", EXAMPLES / against] if against else []
    status, out, _ = run(CHECK, "--quiet", *options, path)
    findings = discon.check(path, None if against is None else EXAMPLES / against)
    assert findings.status == status
    assert quiet_lines(path, findings) == out
    assert findings.report == run(CHECK, *options, path)[1]
    for finding in findings:
        assert finding.key in finding.message


def test_check_names_the_key_of_each_finding():
    findings = discon.check(TEST_DATA / "check_misspelt.in")
    assert [(f.severity, f.line, f.key) for f in findings] == [
        ("error", 0, "Parameter.VSC.theta_fine"), ("warning", 9, "Parameter.VSC.theta_fien")]


def test_check_against_a_description_that_cannot_be_used(reference_copy):
    reference_copy.write_text(reference_copy.read_text().replace("radius: 63.0", "radius: -1"))
    status, _, err = run(CHECK, "--turbine", reference_copy, EXAMPLES / "vorn5mw.in")
    assert status == 2
    with pytest.raises(discon.DescriptionError) as raised:
        discon.check(EXAMPLES / "vorn5mw.in", reference_copy)
    assert err == "discon-check: " + str(raised.value) + "\n"


def test_read_parameters_binds_the_example_file():
    bound = discon.read_parameters(EXAMPLES / "vorn5mw.in")
    assert len(bound.values) == 23
    assert list(bound.values)[0] == "Parameter.CPC.kp"
    assert bound.values["Parameter.VSC.k"] == 2.332287
    assert bound.log.startswith(f"Reading parameter file:{EXAMPLES / 'vorn5mw.in'}")
    assert bound.problem == "" and bound.ok


@pytest.mark.parametrize("name", ["params_missing_keys.in", "check_not_finite.in", "params_bad_line.in"])
def test_read_parameters_gives_the_refusal_the_controller_reports(reference, name):
    path = TEST_DATA / name
    problem = discon.read_parameters(path).problem
    assert problem
    # The controller itself, flown by the simulator, fails its set-up with the same text.
    with pytest.raises(discon.SimulationError) as raised:
        discon.simulate(reference, path, 8.0, duration=1.0)
    assert problem in str(raised.value)
    # What the controller printed before it refused is kept on the exception, not shown.
    assert raised.value.log.startswith("Reading parameter file:")


def test_the_check_result_shows_its_status_and_findings():
    result = discon.check(TEST_DATA / "check_misspelt.in")
    assert repr(result).splitlines() == [
        "CheckResult(status=3: the controller refuses it at set-up; 1 error(s), 1 warning(s))",
        f"  error: {result[0].message}", f"  warning: line 9: {result[1].message}"]
    assert not result.ok and len(result) == 2 and list(result) == result.findings


def test_the_quickstart_example_runs(tmp_path, monkeypatch, capsys):
    example = (ROOT / "examples/python/quickstart.py").read_text()
    monkeypatch.chdir(tmp_path)
    exec(compile(example.replace('"examples/', f'"{EXAMPLES}/'), "quickstart.py", "exec"), {})
    printed = capsys.readouterr().out
    assert "simulated in" in printed and printed.rstrip().endswith("0 error(s), 0 warning(s))")
    assert "Reading parameter file" not in printed
    assert (tmp_path / "vorn5mw-tuned.in").exists()
