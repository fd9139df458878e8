"""The turbine description and the tuner, held to discon-tune."""

import pickle

import numpy as np
import pytest

import discon
from conftest import EXAMPLES, TUNE, run


def test_performance_is_the_table_file(reference):
    performance = reference.performance
    lines = (EXAMPLES / "vorn5mw-cp.txt").read_text().splitlines()
    pitch = np.array(lines[lines.index(next(l for l in lines if l.startswith("# Pitch angle vector"))) + 1].split(),
                     dtype=float)
    assert np.array_equal(performance.pitch, pitch)
    assert performance.cp.shape == (len(performance.tsr), len(pitch))
    assert performance.tsr[0] == 2.5 and performance.tsr[-1] == 11.0
    assert performance.ct is None and performance.cq.shape == performance.cp.shape


def test_to_yaml_reads_back_as_the_same_turbine(reference, tmp_path):
    table = reference.to_yaml(tmp_path / "copy.yaml")
    assert table == str(tmp_path / "copy-performance.txt")
    copy = discon.Turbine.from_yaml(tmp_path / "copy.yaml")
    assert copy == reference and copy.path == str(tmp_path / "copy.yaml")
    assert copy.description["rotor"]["performance"] == "copy-performance.txt"
    # The tuner's command line, run on the written files, writes the same parameter file as on the example.
    for source, name in ((EXAMPLES / "vorn5mw.yaml", "a.in"), (tmp_path / "copy.yaml", "b.in")):
        assert run(TUNE, source, "-o", tmp_path / name)[0] in (0, 1)
    # Only the header line that names the description differs.
    assert (tmp_path / "b.in").read_text().splitlines()[1:] == (tmp_path / "a.in").read_text().splitlines()[1:]


@pytest.mark.parametrize("change", [
    ("gearbox_ratio: 97.0", "gearbox_ratio: ninety-seven"),
    ("radius: 63.0", "radius: -63.0"),
    ("cut_out_wind: 25.0", "cut_out_wind: 2.0"),
    ("performance: vorn5mw-cp.txt", "performance: missing-cp.txt"),
    ("  pitch_damping: 0.7", "  pitch_damping: 0.7\n  pitch_damping: 0.8"),
])
def test_a_bad_description_raises_the_tools_message(reference_copy, change):
    reference_copy.write_text(reference_copy.read_text().replace(*change))
    status, _, err = run(TUNE, reference_copy, "-o", reference_copy.with_suffix(".in"))
    assert status == 2
    with pytest.raises(discon.DescriptionError) as raised:
        discon.Turbine.from_yaml(reference_copy)
    assert "discon-tune: " + str(raised.value) + "\n" == err


@pytest.mark.parametrize("controller, options, arguments", [
    ({}, {}, []),
    ({"pitch_natural_frequency": 0.4, "pitch_damping": 1.0}, {}, []),
    ({"region_2_gain": 2.332287, "fine_pitch": 0.0}, {}, []),
    ({"region_3_torque": "constant_torque"}, {"near_rated_margin": (0.9, 2)}, ["--near-rated-margin", "0.9,2"]),
    ({}, {"schedule": "theta_K"}, ["--schedule", "theta_K"]),
    ({}, {"near_rated_margin": 1}, ["--near-rated-margin", "1"]),
])
def test_tune_writes_what_discon_tune_writes(reference_copy, tmp_path, controller, options, arguments):
    # The Python side tunes the description as it stands, with the keywords; the command line the description
    # changed in place (the parameter file's header names the description's path).
    turbine = discon.Turbine.from_yaml(reference_copy)
    text = reference_copy.read_text()
    for key, value in controller.items():
        if f"  {key}:" in text:
            text = "\n".join(f"  {key}: {value}" if line.startswith(f"  {key}:") else line
                             for line in text.splitlines()) + "\n"
        else:
            text = text.replace("  # region_2_gain:", f"  {key}: {value}\n  # region_2_gain:")
    reference_copy.write_text(text)
    status, report, _ = run(TUNE, *arguments, reference_copy, "-o", tmp_path / "cli.in", "--report", tmp_path)
    tuning = discon.tune(turbine, **options, **controller)
    tuning.write(tmp_path / "python.in")
    assert (tmp_path / "python.in").read_bytes() == (tmp_path / "cli.in").read_bytes()
    assert status == (1 if tuning.warnings else 0)
    for warning in tuning.warnings:
        assert warning in report

    # The parameters are the file's 23 values in its order; the library's reader binds exactly them.
    bound = discon.read_parameters(tmp_path / "python.in")
    assert list(tuning.parameters.items()) == list(bound.values.items())
    assert bound.problem == ""
    # The optional keys as the library binds them: the table with the table schedule, the rate limits always.
    limits = turbine.description["limits"]
    assert bound.extensions["Parameter.VSC.M_g_rate_max"] == limits["max_torque_rate"]
    assert bound.extensions["Parameter.CPC.theta_rate_max"] == pytest.approx(limits["max_pitch_rate"], abs=5e-8)
    table = [key for key in bound.extensions if ".GS." in key]
    if tuning.schedule == "table":
        assert table == ["Parameter.CPC.GS.theta", "Parameter.CPC.GS.kp", "Parameter.CPC.GS.Ti"]
        theta = bound.extensions["Parameter.CPC.GS.theta"]
        assert len(theta) == len(tuning.pitch_design) and np.all(np.diff(theta) > 0)
        assert not theta.flags.writeable
    else:
        assert table == []

    # The report's two tables, against the CSV that discon-tune writes with them side by side on the wind speed,
    # each column to the decimals it is written with there.
    lines = (tmp_path / "tune.csv").read_text().splitlines()
    headers = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    winds = tuning.operating_points["wind"]
    above = np.isin(winds, tuning.pitch_design["wind"])
    for table, select in ((tuning.operating_points, np.ones(len(winds), bool)), (tuning.pitch_design, above)):
        for header, name in zip(table._headers, table.columns):
            values = table[name]
            column = headers.index(header)
            texts = [row[column] for row, chosen in zip(rows, select) if chosen]
            decimals = max(len(text.split(".")[1]) if "." in text else 0 for text in texts)
            np.testing.assert_allclose(values, np.array(texts, dtype=float), rtol=0, atol=0.51 * 10.0 ** -decimals,
                                       err_msg=header)


@pytest.mark.parametrize("controller, message", [
    ({"pitch_damping": -1}, "tune(): controller.pitch_damping: -1 is out of range: it must be positive"),
    ({"fine_pitch": 2.0}, "tune(): controller.fine_pitch: 2 must lie between limits.min_pitch and limits.max_pitch"),
    ({"pitch_dampin": 0.7}, "tune(): controller.pitch_dampin: unknown key"),
])
def test_tune_checks_its_keywords_as_the_description_reader_does(reference, controller, message):
    with pytest.raises(discon.DescriptionError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        discon.tune(reference, **controller)


def test_tune_refuses_text_for_a_number(reference):
    with pytest.raises(TypeError, match="pitch_damping must be a number"):
        discon.tune(reference, pitch_damping="0.7")


@pytest.mark.parametrize("options, message", [
    ({"schedule": "theta"}, "tune(): schedule takes \"table\" or \"theta_K\", not 'theta'"),
    ({"near_rated_margin": 0}, "tune(): near_rated_margin takes C or (C, DV) with 0 < C <= 1 and DV > 0, not 0"),
    ({"near_rated_margin": (0.8, -1)}, "with 0 < C <= 1 and DV > 0, not (0.8, -1)"),
    ({"region_3_torque": "constant_speed"},
     "tune(): controller.region_3_torque: \"constant_speed\" is neither constant_power nor constant_torque"),
])
def test_tune_refuses_the_options_discon_tune_refuses(reference, options, message):
    with pytest.raises(discon.InputError) as raised:
        discon.tune(reference, **options)
    assert message in str(raised.value)


def test_a_tuning_keeps_its_options_through_a_pickle(reference):
    tuning = discon.tune(reference, schedule="theta_K", near_rated_margin=0.9, region_3_torque="constant_torque")
    copied = pickle.loads(pickle.dumps(tuning))
    assert copied == tuning and copied.parameter_text == tuning.parameter_text
    assert (copied.schedule, copied.near_rated_margin) == ("theta_K", (0.9, 3.0))
    assert copied.turbine.description["controller"]["region_3_torque"] == "constant_torque"
    assert repr(copied).startswith("Tuning('VORN 5MW': theta_K schedule, ")


def test_tune_takes_a_description_path(reference):
    assert discon.tune(EXAMPLES / "vorn5mw.yaml") == discon.tune(reference)
