# %% [markdown]
# # Tune and fly
# Tunes the reference turbine for three natural frequencies of its speed loop and flies each tuning through a wind
# step across rated; plots generator speed, pitch and power side by side. The turbine is described from its OpenFAST
# model where the shared deck is at hand (../shared/openfast/vorn5mw beside the checkout, or the folder
# DISCON_SHARED_DECK names), with examples/vorn5mw.yaml as the base for what a model does not hold; otherwise it is
# examples/vorn5mw.yaml itself.
#
# A script with cells: run it from the repository root (`.venv/bin/python examples/python/tune_and_fly.py`, after
# `make python`), cell by cell in an editor that knows `# %%`, or as a notebook. The figure goes to docs/python.png,
# or to the file DISCON_FIGURE names.

# %%
import os
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import discon  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2] if "__file__" in globals() else pathlib.Path.cwd()
DECK = pathlib.Path(os.environ.get("DISCON_SHARED_DECK", ROOT.parent / "shared/openfast/vorn5mw"))
FIGURE = pathlib.Path(os.environ.get("DISCON_FIGURE", ROOT / "docs/python.png"))
FREQUENCIES = [0.4, 0.6, 1.0]  # rad/s, of the speed-regulation loop

# %% The turbine: described from its OpenFAST model where the deck is at hand.
turbine = discon.Turbine.from_yaml(ROOT / "examples/vorn5mw.yaml")
source = "examples/vorn5mw.yaml"
if (DECK / "vorn5mw.fst").exists():
    turbine = discon.describe(DECK / "vorn5mw.fst", base=turbine)
    source = "described from its OpenFAST model"
print(turbine, source)

# %% Tune for each frequency and fly the wind step.
runs = {}
for frequency in FREQUENCIES:
    tuning = discon.tune(turbine, pitch_natural_frequency=frequency)
    runs[frequency] = tuning, discon.simulate(turbine, tuning, ROOT / "examples/wind/step_across_rated.txt",
                                              duration=160.0)
for frequency, (tuning, run) in runs.items():
    print(f"omega_n = {frequency} rad/s: kp {tuning.parameters['Parameter.CPC.kp']:.3f} s, peak generator speed "
          f"{run.generator_speed.max():.2f} {run.units['generator_speed']}, peak power "
          f"{run.electrical_power.max() / 1e6:.3f} MW")

# %% Plot.
figure, axes = plt.subplots(1, 3, figsize=(15, 4.2), sharex=True)
for frequency, (tuning, run) in runs.items():
    label = f"ω_n = {frequency} rad/s (kp {tuning.parameters['Parameter.CPC.kp']:.3f} s)"
    axes[0].plot(run.time, run.generator_speed, label=label)
    axes[1].plot(run.time, run.pitch, label=label)
    axes[2].plot(run.time, run.electrical_power / 1e6, label=label)
for axis, (title, name) in zip(axes, [("generator speed", "generator_speed"), ("pitch", "pitch"),
                                      ("electrical power", "electrical_power")]):
    unit = "MW" if name == "electrical_power" else run.units[name]
    axis.set_title(title)
    axis.set_xlabel(f"time [{run.units['time']}]")
    axis.set_ylabel(f"{title} [{unit}]")
    axis.set_xlim(90, 160)
    axis.grid(True, alpha=0.3)
axes[0].legend(fontsize=8)
figure.suptitle(f"{turbine.name} ({source}): a wind step from 10 to 14 m/s at t = 100 s, tuned for three "
                "speed-loop natural frequencies")
figure.tight_layout()
figure.savefig(FIGURE, dpi=100)
print(f"figure: {FIGURE}")
