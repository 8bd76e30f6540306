#!/usr/bin/env bash
# Installs what is missing, builds pagelore twice (plain, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test in both builds.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# Every C and C++ file keeps the layout of .clang-format.
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The drawing tests once more on servers without MIT-SHM: the plain XGetImage path.
PAGELORE_TEST_XVFB_ARGS="-extension MIT-SHM" \
  ctest --test-dir build --output-on-failure -j "$jobs" -L x11
UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DPAGELORE_SANITIZE=ON
