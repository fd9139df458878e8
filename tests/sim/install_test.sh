#!/usr/bin/env bash
# The installed tools work without the build tree: builds a copy of the sources, installs it into a scratch prefix,
# deletes the copy and its build (every build-tree path the tools could lean on), then runs discon-sim with no
# options and discon-check on the installed example from an unrelated folder, discon-openfast on the small deck with
# the library installed beside it, and finds the other tools installed.
# Given a Python interpreter, it also installs the Python package from the copy into a fresh virtual environment,
# offline (pip with Debian's setuptools, no index), and flies the installed example with it from there.
#   install_test.sh SOURCE_DIR CMAKE GENERATOR C_COMPILER CXX_COMPILER [PYTHON]
set -euo pipefail
source_dir=$1
cmake=$2
generator=$3
cc=$4
cxx=$5
python=${6:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/discon-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/source
build=$work/build
prefix=$work/prefix
mkdir "$copy" "$work/run"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

shopt -s dotglob
for entry in "$source_dir"/*; do
  case $(basename "$entry") in build* | out | .git | .venv) ;; *) cp -a "$entry" "$copy/" ;; esac
done
"$cmake" -S "$copy" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_CXX_COMPILER="$cxx" -DDISCON_BUILD_TESTS=OFF -DDISCON_BUILD_BENCH=OFF -DDISCON_BUILD_CI_PROGRAMS=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring the copy"; }
"$cmake" --build "$build" -j 4 >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; fail "building the copy"; }
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "installing"; }
if [ -n "$python" ]; then
  "$python" -m venv --system-site-packages "$work/venv" >"$work/venv.log" 2>&1 ||
    { cat "$work/venv.log"; fail "making the virtual environment"; }
  (cd "$work/run" && PATH=$(dirname "$cmake"):$PATH CC=$cc CXX=$cxx DISCON_BUILD_JOBS=4 \
    "$work/venv/bin/pip" install --no-build-isolation --no-index "$copy") >"$work/pip.log" 2>&1 ||
    { tail -n 40 "$work/pip.log"; fail "pip install of the Python package"; }
fi
cp -a "$copy/tests/data/openfast" "$work/deck"
rm -rf "$copy" "$build"
prefix=$(cd "$prefix" && pwd -P)

cd "$work/run"
"$prefix/bin/discon-sim" >sim.out 2>sim.err || { cat sim.out sim.err; fail "discon-sim with no options"; }
grep -qxF "Reading parameter file:$prefix/share/discon/examples/vorn5mw.in" sim.out ||
  { cat sim.out; fail "discon-sim did not hand over the installed example file"; }
[ "$(wc -l <out/sim/run.csv)" -eq 12002 ] || fail "out/sim/run.csv is not a 600 s run"
"$prefix/bin/discon-sim" --help | grep -qF "[$prefix/lib/libdiscon.so]" ||
  fail "discon-sim --help does not show the installed library"

"$prefix/bin/discon-check" "$prefix/share/discon/examples/vorn5mw.in" >check.out 2>&1 ||
  { cat check.out; fail "discon-check on the installed example"; }
"$prefix/bin/discon-openfast" "$work/deck/breeze10.fst" --params "$prefix/share/discon/examples/vorn5mw.in" \
  --turbine "$prefix/share/discon/examples/vorn5mw.yaml" -o written >openfast.out 2>&1 ||
  { cat openfast.out; fail "discon-openfast on the small deck"; }
grep -qF "\"$prefix/lib/libdiscon.so\" DLL_FileName" written/breeze10_servodyn.dat ||
  { cat openfast.out; fail "discon-openfast did not install the library beside the tools"; }
for tool in discon-tune discon-describe; do
  "$prefix/bin/$tool" --help >help.out 2>&1 || { cat help.out; fail "$tool --help"; }
done
if [ -n "$python" ]; then
  "$work/venv/bin/python" - "$prefix/share/discon/examples" >python.out 2>&1 <<'PYTHON' ||
import os
import sys

import discon

examples = sys.argv[1]
assert discon.__file__.startswith(sys.prefix), discon.__file__
turbine = discon.Turbine.from_yaml(os.path.join(examples, "vorn5mw.yaml"))
run = discon.simulate(turbine, discon.tune(turbine), 14.0, duration=10.0)
assert abs(run.electrical_power[-1] - 5e6) < 5e4, run.electrical_power[-1]
assert discon.check(os.path.join(examples, "vorn5mw.in"), turbine).status == 0
print("python ok")
PYTHON
    { cat python.out; fail "the installed Python package"; }
  echo "ok: the Python package installs offline with pip and runs outside the tree"
fi
echo "ok: the installed discon-sim, discon-check and discon-openfast run with the build tree gone; discon-tune and discon-describe are installed"
