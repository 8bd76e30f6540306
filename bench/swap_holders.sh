# Real swap users for the benchmarks, through the tests' swap fixture (build/tests/swap_lab).
# Source it, then: start_swap_holders BUILD_DIR FILE COUNT MB [CHILDREN] puts COUNT holders into
# swap and writes their "pid name swap_kb" lines to FILE (status 1 with the reason on stderr
# when this machine cannot); stop_swap_holders removes them again.
swap_lab_pid=

start_swap_holders() {
  local lab=$1/tests/swap_lab file=$2
  [[ -x $lab ]] || { echo "the swap fixture is not built ($lab)" >&2; return 1; }
  "$lab" "${@:3}" >"$file.lab" &
  swap_lab_pid=$!
  # It prints "ready" once every holder is in swap, or ends when it cannot.
  while kill -0 "$swap_lab_pid" 2>/dev/null && ! grep -qx ready "$file.lab"; do
    sleep 0.1
  done
  if ! grep -qx ready "$file.lab"; then
    wait "$swap_lab_pid" || true
    swap_lab_pid=
    return 1
  fi
  grep -vx ready "$file.lab" >"$file"
}

stop_swap_holders() {
  [[ -n $swap_lab_pid ]] || return 0
  kill "$swap_lab_pid" 2>/dev/null || true
  wait "$swap_lab_pid" 2>/dev/null || true
  swap_lab_pid=
}
