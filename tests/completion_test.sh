#!/bin/bash
# The bash completion of both programs, loaded into plain bash (no bash-completion package) and
# asked to complete a few command lines, as Tab would: options from each program's usage text,
# the values of --build and --placement, joined with "=" too, report names and JSON records.
#
#   completion_test.sh COMPLETION_FILE TAMREL_BENCHMARK TAMREL_COMPARE
set -u
completion=$(realpath "$1") benchmark=$(realpath "$2") compare=$(realpath "$3")
# shellcheck source=/dev/null
source "$completion" || exit 1
failures=0

# The completions of the command line whose last word is the one under the cursor, sorted, on one
# line; through the function that "complete" registered for the program's name.
completions() {
    local function
    function=$(complete -p "$(basename "$1")" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local expected=$1 found
    shift
    found=$(completions "$@")
    if [[ $found != "$expected" ]]; then
        echo "completing '${*:2}' of $(basename "$1") gives '$found', not '$expected'"
        failures=$((failures + 1))
    fi
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch old.json new.json notes.txt page.html page.txt report.txt
mkdir runs

expect "--build" "$benchmark" --bu
expect "--threads" "$benchmark" --thr
expect "both nonoptimized optimized" "$benchmark" -b ""
expect "optimized" "$benchmark" -t 1 --build = o
expect "optimized" "$benchmark" --build=o
expect "scheduler" "$benchmark" --placement s
expect "report.txt" "$benchmark" -o rep
expect "" "$benchmark" -c ""
expect "" "$benchmark" -- -
options=" $(completions "$benchmark" -) "
for option in -o -c -j -t -w -r -b -q -h --output --comment --threads --time --workstation \
    --repetitions --build --quiet --placement --version --help; do
    if [[ $options != *" $option "* ]]; then
        echo "'-' of tamrel_benchmark does not offer $option: $options"
        failures=$((failures + 1))
    fi
done

expect "--fleet" "$compare" --fl
expect "new.json old.json runs" "$compare" ""
expect "new.json" "$compare" old.json -- n
expect "page.html runs" "$compare" --fleet --html ""
expect "" "$compare" --fleet --failed ""
expect "--csv" "$compare" --fleet --cs

if ((failures > 0)); then
    exit 1
fi
echo "tamrel_benchmark and tamrel_compare complete as expected"
