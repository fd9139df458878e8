# %% [markdown]
# # Describe, tune, sweep
# The reference turbine two ways: as examples/vorn5mw.yaml gives it (its performance table from the reference's own
# tables) and as described from its OpenFAST model (the rotor's surface by blade-element momentum theory), each tuned
# by the same rules and swept through the steady wind speeds from cut-in to cut-out. The plots set the two power
# curves, rotor speeds, pitch schedules and power coefficients side by side. Without the shared OpenFAST deck
# (../shared/openfast/vorn5mw beside the checkout, or the folder DISCON_SHARED_DECK names) only the file's turbine is
# swept.
#
# A script with cells: run it from the repository root (`.venv/bin/python examples/python/describe_tune_sweep.py`,
# after `make python`), cell by cell, or as a notebook. The figure goes to docs/python-sweep.png, or to the file
# DISCON_FIGURE names.

# %%
import os
import pathlib

import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import discon  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2] if "__file__" in globals() else pathlib.Path.cwd()
DECK = pathlib.Path(os.environ.get("DISCON_SHARED_DECK", ROOT.parent / "shared/openfast/vorn5mw"))
FIGURE = pathlib.Path(os.environ.get("DISCON_FIGURE", ROOT / "docs/python-sweep.png"))
WINDS = np.arange(3.0, 25.01, 0.5)  # m/s

# %% Describe: the file's turbine, and the one its OpenFAST model gives (name, operation, limits and controller from
# the file's).
turbines = {"examples/vorn5mw.yaml": discon.Turbine.from_yaml(ROOT / "examples/vorn5mw.yaml")}
if (DECK / "vorn5mw.fst").exists():
    turbines["from the OpenFAST model"] = discon.describe(DECK / "vorn5mw.fst", base=turbines["examples/vorn5mw.yaml"])
for label, turbine in turbines.items():
    table = turbine.performance
    best = np.unravel_index(np.argmax(table.cp), table.cp.shape)
    print(f"{label}: radius {turbine.description['rotor']['radius']:.3f} m, Cp max {table.cp[best]:.4f} at "
          f"tip-speed ratio {table.tsr[best[0]]:.2f}, pitch {table.pitch[best[1]]:.2f} deg")

# %% Tune each by the same rules.
tunings = {label: discon.tune(turbine) for label, turbine in turbines.items()}
for label, tuning in tunings.items():
    print(f"{label}: k {tuning.parameters['Parameter.VSC.k']:.4f}, kp {tuning.parameters['Parameter.CPC.kp']:.4f} s, "
          f"Ti {tuning.parameters['Parameter.CPC.Ti']:.3f} s")

# %% Sweep: each wind speed flown to steady state, in closed loop.
sweeps = {label: discon.sweep(turbines[label], tunings[label], WINDS) for label in turbines}
for label, curve in sweeps.items():
    rated = curve.wind[np.argmax(curve.electrical_power >= 0.995 * curve.electrical_power.max())]
    print(f"{label}: {curve}; rated power reached at {rated:.1f} m/s, all points valid: {curve.valid.all()}")

# %% Plot. The power coefficient is the electrical power over the wind's power through the rotor and the drivetrain's
# efficiencies.
figure, axes = plt.subplots(2, 2, figsize=(12, 7.5), sharex=True)
plots = [("electrical_power", "electrical power", 1e-6, "MW"), ("rotor_speed", "rotor speed", 1, None),
         ("pitch", "pitch", 1, None), (None, "power coefficient", 1, "-")]
for label, curve in sweeps.items():
    for axis, (name, title, scale, unit) in zip(axes.flat, plots):
        if name is None:
            turbine = turbines[label]
            swept = 0.5 * turbine.description["air_density"] * np.pi * turbine.description["rotor"]["radius"] ** 2
            values = curve.electrical_power / (swept * curve.wind ** 3 * turbine.description["drivetrain"][
                "generator_efficiency"] * turbine.description["drivetrain"]["gearbox_efficiency"])
        else:
            values = curve[name] * scale
        axis.plot(curve.wind, values, marker=".", label=label)
        axis.set_title(title)
        axis.set_ylabel(f"{title} [{unit or curve.units[name]}]")
        axis.grid(True, alpha=0.3)
for axis in axes[1]:
    axis.set_xlabel(f"wind [{curve.units['wind']}]")
axes[0, 0].legend()
figure.suptitle("VORN 5MW: steady closed-loop sweep, the description's table against the OpenFAST model's surface")
figure.tight_layout()
figure.savefig(FIGURE, dpi=100)
print(f"figure: {FIGURE}")
