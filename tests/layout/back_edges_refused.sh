#!/usr/bin/env bash
# The include check itself: a tree with one include against each rule is refused, line by line,
# and the same tree without them passes.
set -euo pipefail
check=$(dirname "$0")/check_includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{sys,swap/model,swap/read,swap/view,swap/render,log,console,app,toolkit/render,toolkit/widgets,tests,history}
plant() { printf '#include "%s"\n' "$2" >"$tree/$1"; }
plant sys/a.cpp swap/view/report.h
plant swap/model/a.cpp swap/read/swap_entry.h
plant swap/read/a.cpp swap/view/report.h
plant swap/render/a.cpp swap/read/swap_entry.h
plant swap/view/a.cpp toolkit/widgets/entry.h
plant log/a.cpp swap/view/report.h
plant toolkit/render/a.cpp app/theme.h
plant toolkit/widgets/a.cpp console/console.h
plant console/a.cpp app/options.h
touch "$tree/swap/view/local.h"
plant swap/view/b.cpp local.h
plant tests/a.cpp app/options.h
plant app/a.cpp toolkit/widgets/entry.h
plant history/a.cpp console/console.h
plant swap/view/c.cpp history/history_db.h
plant history/b.cpp swap/view/report.h
set +e
out=$(bash "$check" "$tree")
status=$?
set -e
expected="console/a.cpp:1: console/ may not include app/options.h
history/a.cpp:1: history/ may not include console/console.h
log/a.cpp:1: log/ may not include swap/view/report.h
swap/model/a.cpp:1: swap/model/ may not include swap/read/swap_entry.h
swap/read/a.cpp:1: swap/read/ may not include swap/view/report.h
swap/render/a.cpp:1: swap/render/ may not include swap/read/swap_entry.h
swap/view/a.cpp:1: swap/view/ may not include toolkit/widgets/entry.h
swap/view/b.cpp:1: includes \"local.h\" relative to itself, not as folder/file
swap/view/c.cpp:1: swap/view/ may not include history/history_db.h
sys/a.cpp:1: sys/ may not include swap/view/report.h
toolkit/render/a.cpp:1: toolkit/render/ may not include app/theme.h
toolkit/widgets/a.cpp:1: toolkit/widgets/ may not include console/console.h"
if [[ $status -ne 1 || "$(sort <<<"$out")" != "$expected" ]]; then
    printf 'status %s, output:\n%s\n' "$status" "$out"
    exit 1
fi
rm "$tree"/{sys,swap/model,swap/read,swap/view,swap/render,log,console,toolkit/render,toolkit/widgets,history}/a.cpp
rm "$tree/swap/view/b.cpp" "$tree/swap/view/c.cpp"
bash "$check" "$tree"
