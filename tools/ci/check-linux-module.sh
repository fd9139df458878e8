#!/usr/bin/env bash
# Checks the built Linux module the way a host on another distribution meets it: it needs nothing but the C library
# (libc, libm and the dynamic loader), names no C++ runtime or libgcc symbol version, carries no iostreams and
# exports DISCON alone.
# Prints the highest C library symbol version it requires: the oldest glibc it runs on.
#   tools/ci/check-linux-module.sh build/libdiscon.so
set -euo pipefail
module=${1:?usage: $0 path/to/libdiscon.so}
failed=0

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "NEEDED: $(echo $needed)"
for library in $needed; do
  case "$library" in
    libc.so.6 | libm.so.6 | ld-linux*.so.*) ;;
    *)
      echo "FAIL: $module needs $library; only libc, libm and the dynamic loader are allowed"
      failed=1
      ;;
  esac
done

# Version references of the module's undefined symbols: no GLIBCXX_, CXXABI_ or GCC_ (libgcc_s) may appear.
versions=$(readelf -W --version-info "$module" | sed -n 's/.*Name: \([A-Z_]*[0-9][0-9.]*\).*/\1/p' | sort -u)
foreign=$(grep -v '^GLIBC_' <<<"$versions" || true)
if [ -n "$foreign" ]; then
  echo "FAIL: $module requires symbol versions of another runtime:"
  printf '  %s\n' $foreign
  failed=1
fi

exports=$(nm -D --defined-only --format=posix "$module" | awk '{ print $1 }')
if [ "$exports" != "DISCON" ]; then
  echo "FAIL: $module must export exactly DISCON; it exports:"
  printf '  %s\n' ${exports:-"(nothing)"}
  failed=1
fi

# The module carries its own runtime: any stream use would drag in and start the runtime's iostreams and locales at
# load. Its output goes through stdio. (Needs the symbol table of an unstripped build.)
if grep -q 'std::ios_base::Init::Init' <<<"$(nm -C "$module")"; then
  echo "FAIL: $module contains the C++ iostreams; its output must go through stdio"
  failed=1
fi

highest=$(grep '^GLIBC_[0-9]' <<<"$versions" | sed 's/^GLIBC_//' | sort -V | tail -n 1)
echo "Highest glibc symbol version required: GLIBC_${highest:-none}"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "OK: $module needs only the C library"
