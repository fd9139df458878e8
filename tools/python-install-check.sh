#!/usr/bin/env bash
# The Python package's install routes, as a user of another Python meets them: from a virtual environment made from
# a Python other than Debian's (the first python3 on PATH, or the one given), `make python` installs a working
# package; pip's routes that cannot work there stop at once with the command to run; the test suite runs against the
# installed package and against an editable install. Needs `make build` first (the tests compare with the command
# lines in build/). Takes about a minute: it builds the package twice.
#   tools/python-install-check.sh [PYTHON]
set -euo pipefail
cd "$(dirname "$0")/.."
other=${1:-$(command -v python3)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
before=$(git status --porcelain --untracked-files=all)

seconds() { local start=$EPOCHREALTIME; "$@" >"$scratch/out.log" 2>&1 || true; echo "$EPOCHREALTIME - $start" | bc; }

echo "-- a virtual environment from $other ($("$other" --version 2>&1)), without pip"
"$other" -m venv --without-pip "$scratch/user"
echo "-- pip install . and pip install --no-build-isolation . with $other: each must stop at once, naming make python"
for options in "" "--no-build-isolation"; do
  if "$other" -m pip --version >/dev/null 2>&1; then
    took=$(seconds "$other" -m pip install --no-index $options .)
    if grep -q "make python" "$scratch/out.log" && [ "$(echo "$took < 5" | bc)" -eq 1 ]; then
      reason=$(grep -m1 'discon: cannot build' "$scratch/out.log" | sed 's/^ *//')
      echo "   ok: pip install $options . stops in $took s: $reason"
    else
      echo "FAIL: pip install $options . (in $took s):"; tail -20 "$scratch/out.log"; status=1
    fi
  fi
done
echo "-- make python, from inside that environment"
for editable in "" 1; do
  took=$(seconds env PATH="$scratch/user/bin:$PATH" make python VENV="$scratch/venv$editable" EDITABLE=$editable)
  venv_python=$scratch/venv$editable/bin/python
  if [ -x "$venv_python" ] && "$venv_python" -c "import discon" 2>/dev/null; then
    echo "   ok: make python${editable:+ EDITABLE=1} in $took s"
  else
    echo "FAIL: make python${editable:+ EDITABLE=1}:"; tail -20 "$scratch/out.log"; status=1; continue
  fi
  (cd "$scratch" && "$venv_python" -m pytest -q -p no:cacheprovider "$OLDPWD/tests/python") \
    | tail -1 | sed "s|^|   tests against the ${editable:+editable }install: |"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
if [ "$(git status --porcelain --untracked-files=all)" != "$before" ]; then
  echo "FAIL: the installs left the checkout changed:"; git status --short; status=1
else
  echo "   ok: the checkout is clean"
fi
exit $status
