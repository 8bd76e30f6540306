# The start every console benchmark shares, sourced from the project's top with `build` set:
# bench_begin FILE... checks that the files are built and hyperfine is there, makes $work (with
# a private HOME in it) and has it, the idle processes and the swap holders removed at exit.
source bench/sleepers.sh
source bench/swap_holders.sh

bench_begin() {
  local file
  for file in "$@"; do
    if [[ ! -x $file ]]; then
      echo "bench: build first: cmake --build $build --target ${*##*/}" >&2
      exit 1
    fi
  done
  command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (bash scripts/setup.sh)" >&2; exit 1; }
  work=$(mktemp -d)
  # Every run's caches in a HOME of its own, never the user's.
  export HOME=$work/home
  mkdir -p "$HOME"
  trap bench_end EXIT
  trap 'exit 130' INT TERM
}

# start_swap_holders with the given holders, or the end of the bench when this machine cannot
# make them.
need_swap_holders() {
  start_swap_holders "$build" "$work/holders" "$@" 2>"$work/lab.err" && return 0
  echo "bench: no swap users ($(cat "$work/lab.err")); nothing to time" >&2
  exit 1
}

bench_end() {
  stop_swap_holders
  end_sleepers
  rm -rf "$work"
}
