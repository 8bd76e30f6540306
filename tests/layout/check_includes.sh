#!/usr/bin/env bash
# Checks every project include of the tree at $1 against the direction of the dependencies:
# sys/ uses nothing of ours; log/ and toolkit/render/ use sys/; swap/model/ uses sys/,
# swap/read/ and swap/render/ add swap/model/, swap/view/ adds both; toolkit/widgets/ adds
# toolkit/render/; console/ uses all but app/; app/, bench/, tests/ and fuzz/ use anything.
# Prints each include against the direction and exits 1 when there is one.
set -euo pipefail
root=${1:-.}
cd "$root"

folder_of() {  # the project folder a path lies in, or nothing
    case $1 in
    toolkit/render/*) echo toolkit/render ;;
    swap/model/* | swap/read/* | swap/view/* | swap/render/*) echo "${1%/*}" ;;
    toolkit/widgets/*) echo toolkit/widgets ;;
    sys/* | swap/* | log/* | console/* | app/* | bench/* | tests/* | fuzz/* | history/*) echo "${1%%/*}" ;;
    esac
}

allowed() {  # allowed FROM TO
    local from=$1 to=$2
    [[ $from == "$to" ]] && return 0
    case $from in
    sys) return 1 ;;
    log | toolkit/render | swap/model) [[ $to == sys ]] ;;
    swap/read | swap/render) [[ $to == sys || $to == swap/model ]] ;;
    swap/view) [[ $to == sys || $to == swap/model || $to == swap/read || $to == swap/render ]] ;;
    toolkit/widgets) [[ $to == sys || $to == toolkit/render ]] ;;
    history) [[ $to == sys || $to == swap/* ]] ;;
    console) [[ $to != app && $to != bench && $to != tests && $to != fuzz ]] ;;
    app) [[ $to != bench && $to != tests && $to != fuzz ]] ;;
    bench | tests | fuzz) return 0 ;;
    *) return 1 ;;
    esac
}

bad=0
while IFS= read -r -d '' file; do
    from=$(folder_of "$file")
    [[ -n $from ]] || continue
    while IFS= read -r line; do
        number=${line%%:*}
        target=${line#*:}
        target=${target#*\"}
        target=${target%%\"*}
        to=$(folder_of "$target")
        if [[ -z $to ]]; then
            [[ -e $(dirname "$file")/$target ]] || continue  # a system or library header
            echo "$file:$number: includes \"$target\" relative to itself, not as folder/file"
            bad=1
        elif ! allowed "$from" "$to"; then
            echo "$file:$number: $from/ may not include $target"
            bad=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find . -type d \( -name 'build*' -o -name .git \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -printf '%P\0')
exit $bad
