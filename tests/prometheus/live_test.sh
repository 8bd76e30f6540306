#!/usr/bin/env bash
# The rules in a real Prometheus: the real pagelore writes its textfile into a directory that a
# real node_exporter serves, and a Prometheus with the rules file scrapes that exporter. Through
# the HTTP API: every rule of the file is loaded, evaluated and healthy; the per-host recording
# rule holds the figure pagelore wrote; and once the file is made old, the stale alert goes
# pending for it (so its file matcher fits this node_exporter's labels). Both servers listen on
# free 127.0.0.1 ports and keep their data in a temporary directory; both are stopped at the end.
# Usage: live_test.sh PAGELORE_BINARY RULES_FILE
set -euo pipefail
binary=$1 rules=$(realpath "$2")

exporter=$(command -v prometheus-node-exporter || command -v node_exporter || true)
prometheus=$(command -v prometheus || true)
[[ -n $exporter ]] ||
  { echo "SKIP: node_exporter is not installed (Debian package prometheus-node-exporter)"; exit 77; }
[[ -n $prometheus ]] || { echo "SKIP: prometheus is not installed (Debian package prometheus)"; exit 77; }
for tool in curl jq ss; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh)"; exit 77; }
done

work=$(mktemp -d)
pids=()
stop_all() {
  local pid i
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || continue
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [[ -s $log ]] && echo "--- $(basename "$log"):" && tail -n 20 "$log"; done
  exit 1
}

# Runs the command until it succeeds, at most $1 times, a tenth of a second apart.
poll() {
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# GET from one of our servers; never through a proxy.
get() { curl -sf --noproxy '*' --max-time 5 "http://127.0.0.1:$1$2"; }

# A port in 20000-32767, below the usual range of outgoing ports, that nothing listens on.
pick_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 12768))
    [[ -z $(ss -Hltn "sport = :$port") ]] && echo "$port" && return
  done
}

# Starts NAME with ARGS (where @PORT@ becomes the port), then waits until CHECK PORT succeeds
# while it still runs. Another program can take the port first: then try another one.
started_port=
start_server() {
  local name=$1 check=$2 attempt pid port
  shift 2
  for ((attempt = 0; attempt < 5; attempt++)); do
    port=$(pick_port)
    "${@//@PORT@/$port}" >"$work/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    if poll 300 ready_check "$pid" "$check" "$port"; then
      started_port=$port
      return 0
    fi
    kill -0 "$pid" 2>/dev/null && fail "$name did not answer on 127.0.0.1:$port"
  done
  fail "$name could not start on a free port"
}
ready_check() { kill -0 "$1" 2>/dev/null && "$2" "$3"; }

# The figures pagelore wrote, served by our exporter (whose textfile directory is ours alone).
textfile=$work/textfile
mkdir "$textfile"
"$binary" --logic metrics --textfile "$textfile" || fail "pagelore --logic metrics exited $?"
written=$(awk '$1 == "pagelore_processes_swap_bytes" { print $2 }' "$textfile/pagelore.prom")
[[ -n $written ]] || fail "pagelore.prom has no pagelore_processes_swap_bytes: $(cat "$textfile/pagelore.prom")"

exporter_ready() {
  local body
  body=$(get "$1" /metrics) || return 1
  # The file label is the whole path or the bare name, depending on the version.
  grep -qF -e "node_textfile_mtime_seconds{file=\"$textfile/pagelore.prom\"}" \
    -e 'node_textfile_mtime_seconds{file="pagelore.prom"}' <<<"$body"
}
start_server node_exporter exporter_ready "$exporter" --web.listen-address=127.0.0.1:@PORT@ \
  --collector.disable-defaults --collector.textfile --collector.textfile.directory="$textfile" \
  --collector.meminfo --collector.vmstat --collector.pressure
exporter_port=$started_port

cat >"$work/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
CONFIG
prometheus_ready() {
  get "$1" /-/ready >/dev/null &&
    [[ $(get "$1" /api/v1/status/flags | jq -r '.data["storage.tsdb.path"]') == "$work/data" ]]
}
start_server prometheus prometheus_ready "$prometheus" --config.file="$work/prometheus.yml" \
  --storage.tsdb.path="$work/data" --web.listen-address=127.0.0.1:@PORT@
prometheus_port=$started_port
api() { get "$prometheus_port" "/api/v1/$1"; }

# The per-host recording rule holds pagelore's own total, under the exporter's instance.
query_json=
host_total_recorded() {
  query_json=$(api 'query?query=pagelore:processes_swap_bytes:sum') || return 1
  jq -e --arg instance "127.0.0.1:$exporter_port" --argjson written "$written" \
    '.data.result | length == 1 and .[0].metric.instance == $instance and
     .[0].metric.job == "node" and (.[0].value[1] | tonumber) == $written' \
    <<<"$query_json" >/dev/null
}
poll 300 host_total_recorded ||
  fail "pagelore:processes_swap_bytes:sum is not pagelore's $written: $query_json"
echo "pagelore:processes_swap_bytes:sum = $(jq -r '.data.result[0].value[1]' <<<"$query_json")"

# Every rule of the file is loaded, and all of them have been evaluated on scraped figures (a
# rule evaluated before the first scrape is healthy whatever it says); a rule in error fails
# at once. Times are compared in whole seconds.
seconds='sub("[.][0-9]*Z$"; "Z") | fromdateiso8601'
scraped=$(api targets | jq -r ".data.activeTargets[] | select(.labels.job == \"node\") |
  .lastScrape | $seconds")
expected_rules=$(sed -nE 's/^ *- (record|alert): *([^ ]+).*/\2/p' "$rules" | sort)
[[ $(wc -l <<<"$expected_rules") -ge 10 ]] || fail "found too few rules in $rules: $expected_rules"
rules_json=
all_evaluated() {
  rules_json=$(api rules) || return 1
  local broken
  broken=$(jq -r '.data.groups[].rules[] | select(.health == "err") | "\(.name): \(.lastError)"' \
    <<<"$rules_json")
  [[ -z $broken ]] || fail "rules in error:"$'\n'"$broken"
  jq -e --argjson scraped "$scraped" "[.data.groups[].rules[]] | length > 0 and
    all(.health == \"ok\" and (.lastEvaluation | $seconds) > \$scraped)" \
    <<<"$rules_json" >/dev/null
}
poll 300 all_evaluated || fail "not every rule was evaluated with health ok: $rules_json"
loaded=$(jq -r '.data.groups[].rules[].name' <<<"$rules_json" | sort)
diff <(echo "$expected_rules") <(echo "$loaded") >&2 ||
  fail "the loaded rules differ from the file's (< file, > loaded)"
echo "rule health as the API reports it (group, rule, health, last evaluation):"
jq -r '.data.groups[] | .name as $g | .rules[] | "  \($g) \(.name) \(.health) \(.lastEvaluation)"' \
  <<<"$rules_json"

# A file ten minutes old: the stale alert goes pending for it (firing would take five minutes).
touch -d '10 minutes ago' "$textfile/pagelore.prom"
alerts_json=
stale_pending() {
  alerts_json=$(api alerts) || return 1
  jq -e --arg instance "127.0.0.1:$exporter_port" \
    '[.data.alerts[] | select(.labels.alertname == "PageloreTextfileStale")] |
     length == 1 and .[0].state == "pending" and .[0].labels.instance == $instance and
     (.[0].labels.file | test("(^|/)pagelore[.]prom$"))' <<<"$alerts_json" >/dev/null
}
poll 300 stale_pending || fail "PageloreTextfileStale is not pending for the old file: $alerts_json"
echo "PageloreTextfileStale: $(jq -c '.data.alerts[] | select(.labels.alertname == "PageloreTextfileStale") |
  {state, file: .labels.file}' <<<"$alerts_json")"
