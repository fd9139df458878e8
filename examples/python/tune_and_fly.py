"""Tunes the reference turbine for three natural frequencies of its speed loop and flies each tuning through a wind
step across rated; plots generator speed, pitch and power side by side. The turbine is described from its OpenFAST
model where the shared deck is at hand (../shared/openfast/vorn5mw beside the checkout, or --deck), with
examples/vorn5mw.yaml as the base for what a model does not hold; otherwise it is examples/vorn5mw.yaml itself.

    PYTHONPATH=build/python python3 examples/python/tune_and_fly.py [--out docs/python.png] [--deck FOLDER]
"""

import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import discon  # noqa: E402

EXAMPLES = pathlib.Path(__file__).resolve().parents[1]
FREQUENCIES = [0.4, 0.6, 1.0]  # rad/s, of the speed-regulation loop


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(EXAMPLES.parent / "docs/python.png"), help="the figure to write")
    parser.add_argument("--deck", default=str(EXAMPLES.parents[1] / "shared/openfast/vorn5mw"),
                        help="the folder of the OpenFAST model vorn5mw.fst")
    arguments = parser.parse_args()

    turbine = discon.Turbine.from_yaml(EXAMPLES / "vorn5mw.yaml")
    model = pathlib.Path(arguments.deck) / "vorn5mw.fst"
    source = "examples/vorn5mw.yaml"
    if model.exists():
        turbine = discon.describe(model, base=turbine)
        source = "described from its OpenFAST model"
    figure, axes = plt.subplots(1, 3, figsize=(15, 4.2), sharex=True)
    for frequency in FREQUENCIES:
        tuning = discon.tune(turbine, pitch_natural_frequency=frequency)
        run = discon.simulate(turbine, tuning, EXAMPLES / "wind/step_across_rated.txt", duration=160.0)
        label = f"ω_n = {frequency} rad/s (kp {tuning.parameters['Parameter.CPC.kp']:.3f} s)"
        axes[0].plot(run.time, run.generator_speed, label=label)
        axes[1].plot(run.time, run.pitch, label=label)
        axes[2].plot(run.time, run.electrical_power / 1e6, label=label)
        print(f"{label}: peak generator speed {run.generator_speed.max():.2f} rad/s, "
              f"peak power {run.electrical_power.max() / 1e6:.3f} MW")
    for axis, title, unit in zip(axes, ["generator speed", "pitch", "electrical power"], ["rad/s", "deg", "MW"]):
        axis.set_title(title)
        axis.set_xlabel("time [s]")
        axis.set_ylabel(f"{title} [{unit}]")
        axis.set_xlim(90, 160)
        axis.grid(True, alpha=0.3)
    axes[0].legend(fontsize=8)
    figure.suptitle(f"{turbine.name} ({source}): a wind step from 10 to 14 m/s at t = 100 s, tuned for three "
                    "speed-loop natural frequencies")
    figure.tight_layout()
    figure.savefig(arguments.out, dpi=100)
    print(f"figure: {arguments.out}")


if __name__ == "__main__":
    main()
