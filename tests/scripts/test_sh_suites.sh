#!/usr/bin/env bash
# scripts/test.sh runs every suite also after one has failed, and ends with one line per suite
# and status 1 when any failed. It runs in a copy of its own with stand-ins for the build and
# test tools, which log each call and fail where told (FAIL_IN: a build or test tree).
#   test_sh_suites.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/test.sh" "$work/tree/scripts/"
echo true >"$work/tree/scripts/setup.sh"
stand_in() {  # NAME BODY
  printf '#!/usr/bin/env bash\necho "%s $*" >>"$TOOL_LOG"\n%s\n' "$1" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
# The tree a call works on is the word after -B, --build or --test-dir.
tree_of='for ((i = 1; i < $#; i++)); do
  case ${!i} in -B | --build | --test-dir) j=$((i + 1)); tree=${!j} ;; esac
done'
stand_in cmake "$tree_of"'; [[ ${FAIL_IN:-} != build:${tree:-} ]]'
stand_in ctest "$tree_of"'; [[ ${FAIL_IN:-} != test:${tree:-} ]]'
stand_in clang-format '[[ ${FAIL_IN:-} != format ]]'
stand_in git 'true'
stand_in setarch 'exit 1'

status=0
fail() {
  echo "FAIL: $*"
  status=1
}
# check FAIL_IN EXPECTED_STATUS EXPECTED_SUMMARY: runs the copy and compares.
check() {
  local out code
  : >"$work/log"
  set +e
  out=$(FAIL_IN=$1 TOOL_LOG=$work/log PATH="$work/bin:$PATH" bash "$work/tree/scripts/test.sh" 2>&1)
  code=$?
  set -e
  [[ $code == "$2" ]] || fail "with ${1:-nothing} failing: status $code, not $2"
  [[ $(tail -n 5 <<<"$out") == "$3" ]] ||
    fail "with ${1:-nothing} failing, the closing lines are not
$3
but
$(tail -n 5 <<<"$out")"
  # Every suite ran its tests, but where its own build failed.
  for tree in build build-asan build-tsan; do
    [[ $1 == build:$tree ]] && continue
    grep -q -- "^ctest --test-dir $tree " "$work/log" ||
      fail "with ${1:-nothing} failing, no tests ran in $tree"
  done
}

check "" 0 "suite format: passed
suite plain: passed
suite x11-without-mit-shm: passed
suite asan-ubsan: passed
suite tsan: passed"
check format 1 "suite format: failed
suite plain: passed
suite x11-without-mit-shm: passed
suite asan-ubsan: passed
suite tsan: passed"
check test:build 1 "suite format: passed
suite plain: failed
suite x11-without-mit-shm: failed
suite asan-ubsan: passed
suite tsan: passed"
check build:build 1 "suite format: passed
suite plain: failed
suite x11-without-mit-shm: failed
suite asan-ubsan: passed
suite tsan: passed"
check build:build-asan 1 "suite format: passed
suite plain: passed
suite x11-without-mit-shm: passed
suite asan-ubsan: failed
suite tsan: passed"
check test:build-tsan 1 "suite format: passed
suite plain: passed
suite x11-without-mit-shm: passed
suite asan-ubsan: passed
suite tsan: failed"
exit "$status"
