#!/usr/bin/env bash
# Runs the same small host program (tools/ci/host_smoke.cpp, built in both trees) against the Linux module and,
# under wine, against the cross-built Windows DLL, and compares every demand bit for bit: the controller must give
# identical results on both targets.
#   tools/ci/windows-smoke.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
native_dir=${1:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
windows_dir=${2:?usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR}
wine=${WINE:-/usr/lib/wine/wine64}
parameters=examples/vorn5mw.in
out_dir=$windows_dir/smoke
mkdir -p "$out_dir"

"$native_dir/tools/ci/discon_host_smoke" "$native_dir/libdiscon.so" "$parameters" "$out_dir/linux.txt" >"$out_dir/linux.stdout"

if [ ! -x "$wine" ]; then
  echo "windows smoke: $wine not found; only the Linux half ran"
  exit 1
fi
export WINEPREFIX=${WINEPREFIX:-$PWD/$out_dir/wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
to_windows() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
timeout 600 "$wine" "$(to_windows "$windows_dir/tools/ci/discon_host_smoke.exe")" \
  "$(to_windows "$windows_dir/discon.dll")" "$(to_windows "$parameters")" "$(to_windows "$out_dir")\\windows.txt" \
  >"$out_dir/windows.stdout"
timeout 60 "${wine%/*}/wineserver64" -k 2>/dev/null || true

if ! cmp -s "$out_dir/linux.txt" "$out_dir/windows.txt"; then
  echo "FAIL: the Windows DLL's demands differ from the Linux module's:"
  diff "$out_dir/linux.txt" "$out_dir/windows.txt" | head -20
  exit 1
fi
echo "ok: the DLL under wine and the Linux module gave the same $(wc -l <"$out_dir/linux.txt") demand pairs, bit for bit"
