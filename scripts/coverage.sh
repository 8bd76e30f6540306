#!/usr/bin/env bash
# Line coverage of the test suite: builds pagelore with gcc --coverage in build-cov, runs every
# test and prints gcov's line figure for each source file named (default: all of ours).
#   scripts/coverage.sh [-j N] [path/to/file.cpp ...]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=4
if [ "${1:-}" = "-j" ]; then jobs=$2; shift 2; fi
dir=build-cov

# Counts from older objects (and from listing the tests while building) are dropped.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DPAGELORE_COVERAGE=ON >/dev/null
find "$dir" -name '*.gcda' -delete
cmake --build "$dir" -j "$jobs" >/dev/null
find "$dir" -name '*.gcda' -delete
# Tests run the binary as another user too: every count file is there from the start, empty
# (libgcov takes that for no counts yet) and writable by all, or that user's run would
# complain on the stderr the tests compare byte for byte.
find "$dir" -name '*.gcno' | while read -r notes; do
  : >"${notes%.gcno}.gcda"
  chmod a+rw "${notes%.gcno}.gcda"
done
ctest --test-dir "$dir" -j "$jobs" >"$dir/ctest.log" 2>&1 || {
  tail -20 "$dir/ctest.log"
  exit 1
}

if [ $# -eq 0 ]; then
  set -- $(git ls-files 'sys/*.cpp' 'swap/*.cpp' 'log/*.cpp' 'toolkit/*.cpp' 'console/*.cpp' 'app/*.cpp')
fi
for source in "$@"; do
  # The object's counts sit beside it: build-cov/<folder>/CMakeFiles/<target>.dir/<file>.gcda
  gcda=$(find "$dir" -path "*/$(basename "$source").gcda" -path "*$(dirname "$source")/CMakeFiles/*" -print -quit)
  if [ -z "$gcda" ] || [ ! -s "$gcda" ]; then
    echo "$source: never run"
    continue
  fi
  # awk reads gcov's output to the end: a writer cut off early would fail the pipeline.
  figure=$(gcov -n -o "${gcda%.gcda}.o" "$source" 2>/dev/null |
    awk -v f="$source" '$0 ~ "^File .*" f "'"'"'" {hit=1; next} hit && /^Lines executed/ && !done {print; done=1}')
  echo "$source: ${figure#Lines executed:}"
done
