# The start every console benchmark shares, sourced from the project's top with `build` set:
# bench_begin FILE... checks that the files are built and hyperfine is there, makes $work and
# has it, the idle processes and the swap holders removed at exit.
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
  trap bench_end EXIT
  trap 'exit 130' INT TERM
}

bench_end() {
  stop_swap_holders
  end_sleepers
  rm -rf "$work"
}
