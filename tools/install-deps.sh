#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail
# The Python package: pybind11, numpy, pytest, matplotlib for its examples, setuptools, wheel and venv for pip's
# offline install (make python), nbclient and ipykernel for the test that runs an example as a notebook; all for
# Debian's python3.
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev libyaml-cpp-dev gnuplot-nox
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest python3-matplotlib python3-venv
  python3-setuptools python3-wheel python3-nbclient python3-ipykernel "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
