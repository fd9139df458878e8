#!/usr/bin/env bash
# The main job: runs the closed-loop demo on the built tree. The built controller library flies the reference
# turbine through a turbulent wind ramp from 5 to 20 m/s (across rated) with the example parameter file; the CSV,
# the figure and the gnuplot script land in out/demo/, and a summary of each phase is printed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}
case $build_dir in /*) ;; *) build_dir=$repo/$build_dir ;; esac
sim=$build_dir/tools/sim/discon-sim
if [ ! -x "$sim" ]; then
  echo "run-demo: $sim is missing: build the project first (make demo does)" >&2
  exit 2
fi
cd "$repo"
"$sim" --params examples/vorn5mw.in \
  --wind examples/wind/ramp_5_to_20.txt --turbulence 0.1 --seed 1 --out out/demo --name demo
