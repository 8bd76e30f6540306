#!/usr/bin/env bash
# Installs what is missing, builds pagelore twice (plain, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test in both builds, the fuzz corpora included;
# then a ThreadSanitizer build runs the tests where threads meet. Every suite runs, also after
# one has failed; the last lines say which passed ("suite plain: passed"), and the status is 1
# when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || { echo "test.sh: setup failed, so no suite can run" >&2; exit 1; }
jobs=$(nproc)

summary=()
suite() {  # NAME FUNCTION
  echo "test.sh: suite $1"
  if "$2"; then
    summary+=("suite $1: passed")
  else
    summary+=("suite $1: failed")
  fi
}

build_tree() {  # DIR CMAKE_OPTION...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

# Every C and C++ file keeps the layout of .clang-format.
format() {
  git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
}

plain_built=0
plain() {
  build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_BUILD_TESTS=ON || return 1
  plain_built=1
  ctest --test-dir build --output-on-failure -j "$jobs"
}

# The drawing tests once more on servers without MIT-SHM: the plain XGetImage path.
x11_without_shm() {
  if ((!plain_built)); then
    echo "test.sh: the plain build failed, so its drawing tests cannot run" >&2
    return 1
  fi
  PAGELORE_TEST_XVFB_ARGS="-extension MIT-SHM" \
    ctest --test-dir build --output-on-failure -j "$jobs" -L x11
}

sanitizers() {
  build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DPAGELORE_SANITIZE=ON \
    -DPAGELORE_BUILD_TESTS=ON || return 1
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

# ThreadSanitizer: the sampler thread, the scan, the GUI with logging and screenshot, stop
# signals, a lost server, X errors met by two threads at once. Every report fails the run,
# also one from a process that ends with _exit; the one-second wait TSan adds at exit for
# other threads would only slow the signal tests.
threaded_tests='^(Sample[A-Za-z]*|MonotonicWait|Pipe|Scan[A-Za-z]*|Gui[A-Za-z]*|Screenshot[A-Za-z]*|Capture|CsvLog|XErrors)\.'
reports=$PWD/build-tsan/tsan-reports
tsan_options="atexit_sleep_ms=0 halt_on_error=1 log_path=$reports/report"
tsan_options+=" suppressions=$PWD/scripts/tsan.supp"
run_tsan() {
  TSAN_OPTIONS=$tsan_options ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -R "$threaded_tests"
}
thread_sanitizer() {
  build_tree build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGELORE_TSAN=ON \
    -DPAGELORE_BUILD_TESTS=ON || return 1
  rm -rf "$reports" && mkdir -p "$reports" || return 1
  local status=0
  # TSan needs the usual address layout; some kernels randomise mappings too widely for it.
  if ! setarch "$(uname -m)" -R true 2>/dev/null; then
    run_tsan || status=1
  else
    export -f run_tsan
    export tsan_options threaded_tests jobs
    setarch "$(uname -m)" -R bash -c run_tsan || status=1
  fi
  if compgen -G "$reports/report*" >/dev/null; then
    cat "$reports"/report* >&2
    echo "ThreadSanitizer reported a race" >&2
    status=1
  fi
  return "$status"
}

suite format format
suite plain plain
suite x11-without-mit-shm x11_without_shm
suite asan-ubsan sanitizers
suite tsan thread_sanitizer

echo
printf '%s\n' "${summary[@]}"
[[ ${summary[*]} != *": failed"* ]]
