# Idle processes for the benchmarks, sourced by their scripts (which run with set -euo
# pipefail): grow_sleepers N keeps N extra sleeping processes and returns once every one is
# asleep; end_sleepers stops them all.
sleepers=()

grow_sleepers() {
  while ((${#sleepers[@]} < $1)); do
    sleep 100000 </dev/null >/dev/null 2>&1 &
    sleepers+=($!)
  done
  # A forked child is a copy of the shell until it has run sleep: wait (bounded) until every
  # one is asleep, so that no timed command meets a process table still changing.
  local _
  for _ in $(seq 600); do sleepers_asleep && return 0; sleep 0.1; done
  echo "bench: some idle processes never started sleeping; timing anyway" >&2
}

sleepers_asleep() {
  local pid comm
  for pid in "${sleepers[@]}"; do
    read -r comm <"/proc/$pid/comm" 2>/dev/null || return 1
    [[ $comm == sleep ]] || return 1
  done
}

end_sleepers() {
  ((${#sleepers[@]} == 0)) || kill "${sleepers[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  sleepers=()
}
