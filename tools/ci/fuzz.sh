#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), starting from the corpora in fuzz/corpus,
# the example file and the test fixtures. A crash, a leak, a sanitizer report, a broken invariant or an input that
# takes longer than 10 s fails the run; the input that did it is left in BUILD_DIR/artifacts/.
#   tools/ci/fuzz.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build_dir=${2:-build-fuzz}

cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDISCON_WERROR=ON -DDISCON_BUILD_FUZZ=ON -DDISCON_BUILD_TESTS=OFF -DDISCON_BUILD_BENCH=OFF \
  -DDISCON_BUILD_TOOLS=OFF -DDISCON_BUILD_CI_PROGRAMS=OFF >/dev/null
cmake --build "$build_dir" -j 8 --target parameter_file_fuzz host_calls_fuzz sim_input_fuzz >/dev/null

mkdir -p "$build_dir/artifacts"
status=0
for target in parameter_file_fuzz host_calls_fuzz sim_input_fuzz; do
  corpus=$build_dir/corpus/$target
  mkdir -p "$corpus"
  seeds=(fuzz/corpus/${target%_fuzz})
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1
    -artifact_prefix="$build_dir/artifacts/$target-")
  if [ "$target" = parameter_file_fuzz ]; then
    seeds+=(examples tests/data)
    options+=(-dict=fuzz/parameter_file.dict -max_len=4096)
  fi
  if [ "$target" = sim_input_fuzz ]; then
    seeds+=(examples/wind)
    options+=(-dict=fuzz/sim_input.dict -max_len=2048)
  fi
  log=$build_dir/$target.log
  echo "-- $target for ${seconds} s"
  if "$build_dir/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  else
    echo "FAIL: $target found a problem; the end of its log ($log):"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
