#!/usr/bin/env bash
# The package install test changes the dpkg database only when asked: outside CI, without
# PAGELORE_TEST_PACKAGES=1, it skips saying how to ask; asked either way, it goes on (here to
# find no packages in an empty folder, or no root, before it changes anything).
set -uo pipefail
install_test=$(dirname "$0")/package_install.sh
empty=$(mktemp -d)
trap 'rmdir "$empty"' EXIT
asking="SKIP: installs and purges the packages in this machine's dpkg database;\
 PAGELORE_TEST_PACKAGES=1 asks for that"
status=0
run() {  # asked|not-asked ENV...
  local asked=$1 out code
  shift
  out=$(env -u CI -u PAGELORE_TEST_PACKAGES "$@" bash "$install_test" "$empty" 2>&1)
  code=$?
  if [[ $asked == not-asked && ($code != 77 || $out != "$asking") ]]; then
    echo "FAIL: with ${*:-neither}: status $code and \"$out\", not the skip that says how to ask"
    status=1
  elif [[ $asked == asked && $out == "$asking" ]]; then
    echo "FAIL: with $*: still the skip that says how to ask"
    status=1
  fi
}
run not-asked
run not-asked CI=false PAGELORE_TEST_PACKAGES=0
run asked PAGELORE_TEST_PACKAGES=1
run asked CI=true
exit "$status"
