#!/usr/bin/env bash
# The Windows leg of CI: cross-builds discon.dll with mingw-w64, checks its export and import tables, and runs the
# host smoke program against it under wine, comparing its demands with the Linux module's in NATIVE_BUILD_DIR.
#   tools/ci/windows.sh [NATIVE_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
native_dir=${1:-build}
windows_dir=${2:-build-windows}

cmake -S . -B "$windows_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DDISCON_WERROR=ON -DDISCON_BUILD_TESTS=OFF -DDISCON_BUILD_BENCH=OFF -DDISCON_BUILD_TOOLS=OFF \
  -DDISCON_BUILD_CI_PROGRAMS=ON >/dev/null
cmake --build "$windows_dir" -j 8 >/dev/null
tools/ci/check-windows-exports.sh "$windows_dir/discon.dll"
tools/ci/windows-smoke.sh "$native_dir" "$windows_dir"
