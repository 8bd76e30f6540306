#!/usr/bin/env bash
# Installs what is missing, builds pagelore twice (plain, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test in both builds, the fuzz corpora included;
# then a ThreadSanitizer build runs the tests where threads meet.
set -euo pipefail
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

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_BUILD_TESTS=ON
# The drawing tests once more on servers without MIT-SHM: the plain XGetImage path.
PAGELORE_TEST_XVFB_ARGS="-extension MIT-SHM" \
  ctest --test-dir build --output-on-failure -j "$jobs" -L x11
UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DPAGELORE_SANITIZE=ON -DPAGELORE_BUILD_TESTS=ON

# ThreadSanitizer: the sampler thread, the scan, the GUI with logging and screenshot, stop
# signals, a lost server, X errors met by two threads at once. Every report fails the run,
# also one from a process that ends with _exit; the one-second wait TSan adds at exit for
# other threads would only slow the signal tests.
threaded_tests='^(Sample[A-Za-z]*|MonotonicWait|Pipe|Scan[A-Za-z]*|Gui[A-Za-z]*|Screenshot[A-Za-z]*|Capture|CsvLog|XErrors)\.'
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_TSAN=ON -DPAGELORE_BUILD_TESTS=ON >/dev/null
cmake --build build-tsan -j "$jobs"
reports=$PWD/build-tsan/tsan-reports
rm -rf "$reports" && mkdir -p "$reports"
tsan_options="atexit_sleep_ms=0 halt_on_error=1 log_path=$reports/report"
tsan_options+=" suppressions=$PWD/scripts/tsan.supp"
run_tsan() {
  TSAN_OPTIONS=$tsan_options ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R "$threaded_tests"
}
# TSan needs the usual address layout; some kernels randomise mappings too widely for it.
if ! setarch "$(uname -m)" -R true 2>/dev/null; then
  run_tsan
else
  export -f run_tsan
  export tsan_options threaded_tests jobs
  setarch "$(uname -m)" -R bash -c run_tsan
fi
if compgen -G "$reports/report*" >/dev/null; then
  cat "$reports"/report* >&2
  echo "ThreadSanitizer reported a race" >&2
  exit 1
fi
