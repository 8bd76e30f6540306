#!/usr/bin/env bash
# The manual and the binary agree on the options: every option a --help text prints is in
# the manual, and every option the manual documents (one .TP tag each) is accepted by the
# binary.  Usage: man_options.sh BINARY MANPAGE [metrics]
# With "metrics" only the metrics command's rows run; they skip (77) while the binary has no
# metrics command.
set -euo pipefail
binary=$(realpath "$1") manpage=$2 only=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The manual as plain text: roff hyphens as "-", no font changes, no quotes. Read once, so
# that no grep -q cuts off its writer (which pipefail would count as a failure).
manual=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(dq//g' -e 's/"//g' "$manpage")

# section|option as documented|expected status|arguments (words)
rows=$(cat <<'ROWS'
Common options|--help|0|--help
Common options|-h|0|-h
Common options|--version|0|--version
Common options|--theme|0|--theme nord --logic mock
Common options|--theme=|0|--theme=nord --logic mock
Common options|--geometry|0|--geometry 800x600 --logic mock
Common options|--fullscreen|0|--fullscreen --logic mock
Common options|--screenshot|0|--screenshot shot.png --logic mock
Common options|--verbose|0|--verbose --logic mock
Common options|--quiet|0|--quiet --logic mock
Common options|--render-mode|0|--render-mode dirty --logic mock
Common options|--prerender|0|--prerender --logic mock
Common options|--logging|0|--logging gui.csv --logic mock
Common options|--interval|0|--interval 0.25 --logic mock
Application options|--logic|0|--logic mock
Application options|--trend|0|--trend -n 0
Application options|--selftest|0|--selftest -n 0
Application options|-n|0|-n 1
Console options|-n|0|--logic run -n 1
Console options|--trend|0|--logic run --trend
Console options|--selftest|0|--logic run --selftest
Console options|--by|0|--logic run --by cgroup
Console options|--pss|0|--logic run --pss
Console options|--help|0|--logic run --help
Console options|-h|0|--logic run -h
Console options|--version|0|--logic run --version
Console options|--logging|0|--logic run --logging run.csv
Console options|--interval|0|--logic run --interval 2
Console options|--verbose|0|--logic run --verbose
Console options|--quiet|0|--logic run --quiet
Console options|--json|0|--logic run --json
Commands|--logic mock|0|--logic mock
Commands|--logic selftest|0|--logic selftest
Commands|--logic run|0|--logic run
Commands|--logic metrics|0|--logic metrics
Commands|--logic summary|0|--logic summary
Commands|--logic activity|0|--logic activity --interval 0.1
Commands|--logic record|0|--logic record --db h.sqlite3
Commands|--logic history|1|--logic history --db none.sqlite3
Commands|--logic shm|0|--logic shm
metrics|-n|0|--logic metrics -n 3
metrics|--textfile|0|--logic metrics --textfile .
metrics|--pss|0|--logic metrics --pss
guard|--bogus|2|--logic run --bogus
ROWS
)
is_metrics() { [[ $1 == metrics || $2 == "--logic metrics" ]]; }

run() {  # expected status, then the arguments; runs in a scratch HOME without DISPLAY
  local want=$1
  shift
  local got=0
  (cd "$work" && env -u DISPLAY HOME="$work" "$binary" "$@" >"$work/out" 2>"$work/err") || got=$?
  if [[ $got -ne $want ]]; then
    fail "pagelore $* exited $got, want $want: $(head -c 300 "$work/err")"
  elif [[ $want -eq 0 && -s $work/err ]] && grep -qE 'unknown|error' "$work/err"; then
    fail "pagelore $* complained: $(head -c 300 "$work/err")"
  fi
}

if [[ $only == metrics ]]; then
  metrics_err=$(env -u DISPLAY "$binary" --logic metrics 2>&1 >/dev/null || true)
  if grep -q 'unknown logic command' <<<"$metrics_err"; then
    echo "SKIP: this pagelore has no --logic metrics command yet"
    exit 77
  fi
  while IFS='|' read -r section option want args; do
    is_metrics "$section" "$option" || continue
    grep -qF -- "$option" <<<"$manual" || fail "the manual does not mention metrics option $option"
    # shellcheck disable=SC2086
    run "$want" $args
  done <<<"$rows"
  [[ -s $work/pagelore.prom ]] || fail "--textfile wrote no pagelore.prom"
  exit $status
fi

# 1. Every option of every help text is in the manual.
help_options=$(
  { "$binary" --help; "$binary" --logic run --help; } |
    grep -oE '(^|[ /(])--?[a-z][a-z-]*=?' | sed -E 's/^[ /(]//' | sort -u)
[[ $(wc -l <<<"$help_options") -ge 15 ]] || fail "help texts gave too few options: $help_options"
for option in $help_options; do
  grep -qE -- "(^|[^a-z-])${option}([^a-z-]|\$)" <<<"$manual" ||
    fail "$option is in a --help text but not in the manual"
done

# 2. Every option the manual documents, section by section, has a row, and is accepted.
documented=$(awk '
  /^\.SH/ { section = "" }
  /^\.SS/ { section = substr($0, 5) }
  /^\.TP/ { tag = 1; next }
  tag && section != "" {
    tag = 0
    line = $0
    sub(/^\.[A-Z]+ /, "", line)
    gsub(/[,\[\]]/, " ", line)
    n = split(line, w, " ")
    if (section == "Commands") { print section "|" w[1] " " w[2]; next }
    for (i = 1; i <= n; i++)
      if (w[i] ~ /^--?[a-z][a-z-]*=?$/) print section "|" w[i]
    next
  }
  { tag = 0 }' <<<"$manual" | sort -u)
[[ $(wc -l <<<"$documented") -ge 25 ]] || fail "the manual documents too few options: $documented"
while IFS= read -r entry; do
  row=$(grep -m1 -F -- "$entry|" <<<"$rows" || true)
  [[ -n $row ]] || { fail "the manual documents $entry, which this test does not try"; continue; }
  IFS='|' read -r section option want args <<<"$row"
  is_metrics "$section" "$option" && continue
  # shellcheck disable=SC2086
  run "$want" $args
done <<<"$documented"

# 3. Every row but the guard is documented, and the guard shows a refusal is seen.
while IFS='|' read -r section option want args; do
  if [[ $section == guard ]]; then
    # shellcheck disable=SC2086
    run "$want" $args
  elif [[ $section != metrics ]] && ! grep -qxF -- "$section|$option" <<<"$documented"; then
    fail "the manual no longer documents $option under $section"
  fi
done <<<"$rows"
exit $status
