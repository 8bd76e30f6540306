#!/usr/bin/env bash
# Installs what building needs, builds pagelore and prints the console report.
# Arguments go to pagelore; without any, the default report (top 10) is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target pagelore >/dev/null
if [[ $# -eq 0 ]]; then set -- --logic run; fi
exec build/pagelore "$@"
