import discon

turbine = discon.Turbine.from_yaml("examples/vorn5mw.yaml")    # DescriptionError: "FILE:LINE: key: what"
tuning = discon.tune(turbine, pitch_natural_frequency=0.5)    # .parameters, .operating_points, .warnings
tuning.write("vorn5mw-tuned.in")                               # what discon-tune writes, byte for byte
run = discon.simulate(turbine, tuning, "examples/wind/step_across_rated.txt", turbulence=0.05, seed=7)
print(run.summary)                                             # the summary discon-sim prints
print(run.generator_speed.max(), run.units["generator_speed"])  # every CSV column as an array, with its unit
curve = discon.sweep(turbine, tuning, range(4, 26, 3))         # the steady table: curve.electrical_power, ...
print(discon.check("examples/vorn5mw.in", turbine))            # CheckResult(status=0: clean; ...)
