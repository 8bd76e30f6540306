#!/usr/bin/env bash
# The bash completion, sourced into a plain bash, offers these words for these command lines.
# Usage: completion_test.sh COMPLETION_FILE BINARY
set -euo pipefail
# The theme names are the binary's own list.
themes=$("$2" --theme | awk 'NR > 1 { print $1 }' | sort | tr '\n' ' ' | sed 's/ $//')
# shellcheck disable=SC1090
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.csv b.png c.txt && mkdir logs

status=0
[[ $(wc -w <<<"$themes") -eq 12 ]] || { echo "FAIL: the binary lists these themes: $themes"; exit 1; }
# command line (the last word is the one being completed; words split as bash splits them)
#   | the sorted offers
cases=$(cat <<'CASES'
pagelore --th|--theme
pagelore --theme nor|nord
pagelore --theme =|THEMES
pagelore --theme = so|solarized-dark solarized-light
pagelore --render-mode ''|dirty immediate prerender retained
pagelore --render-mode = re|retained
pagelore --logic ''|activity history metrics mock record run selftest shm summary
pagelore --logging ''|a.csv logs
pagelore --screenshot ''|b.png logs
pagelore --logic metrics --textfile ''|logs
pagelore --logic metrics --|--pss --textfile
pagelore --logic run --t|--trend
pagelore --logic run --l|--logging
pagelore --logic run --b|--by
pagelore --logic run --by ''|cgroup name process user
pagelore --logic run -n 3 --by u|user
pagelore --logic run --j|--json
pagelore --logic run --p|--pss
pagelore --logic summary -|--json
pagelore --logic activity -|--by --count --interval --json -n
pagelore --logic activity --count ''|
pagelore --logic record --|--db --json --keep --max-mb
pagelore --logic history --s|--since --svg
pagelore --logic history --by u|user
pagelore --logic history --svg ''|logs
pagelore --logic shm -|--json -n
pagelore --logic mock -|
pagelore --geometry ''|
pagelore --p|--prerender
pagelore --|--fullscreen --geometry --help --interval --logging --logic --prerender --quiet --render-mode --screenshot --selftest --theme --trend --verbose --version
CASES
)
while IFS='|' read -r line want; do
  eval "words=($line)"
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  # Completion functions are written for interactive shells, not for set -e.
  _pagelore || true
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  [[ $want == THEMES ]] && want=$themes
  if [[ $got != "$want" ]]; then
    echo "FAIL: [$line] offers '$got', want '$want'"
    status=1
  fi
done <<<"$cases"
complete -p pagelore >/dev/null || { echo "FAIL: no completion registered for pagelore"; status=1; }
exit $status
