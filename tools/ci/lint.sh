#!/usr/bin/env bash
# The style and static checks: the format of every tracked C++ file (clang-format, .clang-format), clang-tidy on
# src/ and tools/ (.clang-tidy, with the compile commands of a clang build) and cppcheck on the same sources.
#   tools/ci/lint.sh [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build-lint}
status=0
mkdir -p "$build_dir"

echo "-- clang-format"
mapfile -t cxx_files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${cxx_files[@]}" 2>"$build_dir/format.log"; then
  grep -E '^[^ ].*: error:' "$build_dir/format.log" | cut -d: -f1 | sort | uniq -c | awk '{ printf "   %5d changes in %s\n", $1, $2 }'
  echo "FAIL: clang-format would change the files above (clang-format -i FILE, see $build_dir/format.log)"
  status=1
fi

echo "-- clang-tidy"
cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DDISCON_BUILD_FUZZ=OFF >/dev/null || exit 1
mapfile -t tidy_files < <(git ls-files 'src/*.cpp' 'tools/*.cpp')
if ! printf '%s\n' "${tidy_files[@]}" | xargs -P 8 -n 4 clang-tidy -p "$build_dir" --quiet >"$build_dir/tidy.log" 2>&1; then
  grep -E ': (warning|error):' "$build_dir/tidy.log" | sort -u
  echo "FAIL: clang-tidy"
  status=1
fi

echo "-- cppcheck"
if ! cppcheck --std=c++20 --language=c++ --enable=warning,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 --quiet -j 8 \
  -I src -I include -I "$build_dir/generated" -I tools/common -I tools/check -I tools/turbine -I tools/tune -I tools/sim -I tools/openfast -I tools/describe -I tools/deck -I tests \
  -DDISCON_BUILDING_LIBRARY \
  -DDISCON_MODULE_PATH='"discon"' -DDISCON_EXAMPLES_DIR='"examples"' src tools; then
  echo "FAIL: cppcheck"
  status=1
fi

[ $status -eq 0 ] && echo "ok: format, clang-tidy and cppcheck clean"
exit $status
