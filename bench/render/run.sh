#!/usr/bin/env bash
# Builds the soft-shape benchmark, runs it on a private Xvfb and stops the server.
# Usage: bench/render/run.sh [build-dir] [iterations]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
iterations=${2:-30}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target soft_shape_bench >/dev/null

# Xvfb writes the display number it chose to the file once it accepts clients.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 150); do
  [[ -s $number_file ]] && break
  sleep 0.1
done
number=$(tr -d '[:space:]' <"$number_file")
[[ -n $number ]] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$number" "$build/bench/render/soft_shape_bench" "$iterations"
