#!/usr/bin/env bash
# Checks a cross-built discon.dll the way a Windows host sees it: a 64-bit PE image whose export table holds exactly
# one name, DISCON, undecorated (no leading underscore, no @N suffix), and which imports only DLLs that every Windows
# installation has, so that nothing has to be shipped beside it.
#   tools/ci/check-windows-exports.sh build-windows/discon.dll
set -euo pipefail
dll=${1:?usage: $0 path/to/discon.dll}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}

headers=$("$objdump" -p "$dll")
failed=0

if ! grep -q 'file format pei-x86-64' <<<"$headers"; then
  echo "FAIL: $dll is not a 64-bit PE image"
  failed=1
fi

# The names follow the "[Ordinal/Name Pointer] Table" heading, one "[ n] name" line each, up to a blank line.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { in_table = 1; next }
               in_table && NF == 0 { in_table = 0 }
               in_table { sub(/^[ \t]*\[[ 0-9]+\][ \t]*/, ""); print }' <<<"$headers")
if [ "$exports" != "DISCON" ]; then
  echo "FAIL: the export table of $dll must hold exactly DISCON; it holds:"
  printf '  %s\n' ${exports:-"(nothing)"}
  failed=1
fi

# System DLLs only: the C runtime that ships with Windows, the kernel and the API sets. libstdc++, libgcc and
# winpthread must be linked in statically.
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
for name in $imports; do
  lower=${name,,}
  case "$lower" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | user32.dll | ntdll.dll) ;;
    *)
      echo "FAIL: $dll imports $name, which is not part of Windows"
      failed=1
      ;;
  esac
done

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "ok: $dll exports only DISCON and imports only system DLLs ($(echo $imports))"
