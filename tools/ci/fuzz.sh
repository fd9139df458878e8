#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), starting from its corpus in
# fuzz/corpus/<target without _fuzz> (where there is one) and the seed directories listed below. A crash, a leak, a
# sanitizer report, a broken invariant or an input that takes longer than 10 s fails the run; the input that did it
# is left in BUILD_DIR/artifacts/.
#   tools/ci/fuzz.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build_dir=${2:-build-fuzz}

# One line per target: name|its own libFuzzer options|further seed directories.
targets=(
  "parameter_file_fuzz|-dict=fuzz/parameter_file.dict -max_len=4096|examples tests/data"
  "host_calls_fuzz||"
  "check_fuzz|-dict=fuzz/parameter_file.dict -max_len=4096|examples tests/data"
  "sim_input_fuzz|-dict=fuzz/sim_input.dict -max_len=2048|examples/wind"
  "performance_table_fuzz|-dict=fuzz/performance_table.dict -max_len=4096|examples"
  "turbine_description_fuzz|-dict=fuzz/turbine_description.dict -max_len=4096|examples"
  "openfast_files_fuzz|-dict=fuzz/openfast_files.dict -max_len=8192|tests/data/openfast"
  "beamdyn_files_fuzz|-dict=fuzz/beamdyn_files.dict -max_len=8192|"
)

names=()
for entry in "${targets[@]}"; do
  names+=("${entry%%|*}")
done

cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDISCON_WERROR=ON -DDISCON_BUILD_FUZZ=ON -DDISCON_BUILD_TESTS=OFF -DDISCON_BUILD_BENCH=OFF \
  -DDISCON_BUILD_TOOLS=OFF -DDISCON_BUILD_CI_PROGRAMS=OFF >/dev/null
cmake --build "$build_dir" -j 8 --target "${names[@]}" >/dev/null

mkdir -p "$build_dir/artifacts"
status=0
for entry in "${targets[@]}"; do
  IFS='|' read -r target own seeds <<<"$entry"
  read -r -a own <<<"$own"
  read -r -a seeds <<<"$seeds"
  corpus=$build_dir/corpus/$target
  mkdir -p "$corpus"
  # A target whose committed corpus is still to come starts from its seeds alone.
  [ -d "fuzz/corpus/${target%_fuzz}" ] && seeds=("fuzz/corpus/${target%_fuzz}" "${seeds[@]}")
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1
    -artifact_prefix="$build_dir/artifacts/$target-" "${own[@]}")
  log=$build_dir/$target.log
  echo "-- $target for ${seconds} s"
  if "$build_dir/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  else
    echo "FAIL: $target found a problem; the end of its log ($log):"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
