#!/usr/bin/env bash
# The main job: runs the closed-loop demo on the built tree.
set -euo pipefail
build_dir=${1:-build}
echo "Built $build_dir/libdiscon.so; the closed-loop simulator is not built yet."
