#!/usr/bin/env bash
# Start-up time up to the login dialog against a minimal Qt program that shows one dialog, both
# under one Xvfb server, both timed to the moment they report their dialog on screen.
# usage: bench/startup_bench.sh [BUILD_DIR]   (run from the repository root)
set -euo pipefail
BUILD=${1:-build}
cmake --build "$BUILD" -j2 --target helintong helintong-cli minimal_dialog >/dev/null
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
export APPDATA=$DATA XDG_RUNTIME_DIR=$DATA/run XDG_CONFIG_HOME=$DATA/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# A data folder with an administrator, so that the login form (not the first-admin form) opens.
"$BUILD"/bin/helintong-cli init >/dev/null 2>&1
echo "bench-pw" | "$BUILD"/bin/helintong-cli user add admin --role admin >/dev/null 2>&1
# Against an empty dialog, then against one dialog with Chinese text (fonts loaded as well).
for ARGS in "" "--text"; do
  echo "== reference: minimal_dialog $ARGS"
  xvfb-run -a -s "-screen 0 1600x1000x24" \
    farm-bench -n 30 --warmup 3 --vs "/usr/bin/python3 bench/until_shown.py $BUILD/bench/minimal_dialog $ARGS" -- \
      /usr/bin/python3 bench/until_shown.py "$BUILD/bin/helintong"
done
