#!/usr/bin/env bash
# Runs the GUI benchmark on a private Xvfb: bench/gui/run.sh [BUILD_DIR] [gui_bench options]
set -eu
build=${1:-build}
shift || true
bench="$build/bench/gui/gui_bench"
[[ -x $bench ]] || { echo "run.sh: build the gui_bench target in $build first" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r number <&3
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
DISPLAY=":$number" "$bench" "$@"
