#!/bin/sh
# What tamrel_compare --fail-if-slower says when the machine changes during a series: the same
# program on both sides, alternately, while a busy loop on the same CPU starts after the fifth
# run; the same load between two blocks run one after the other; and a new side that is really
# slowed (each of its runs shares the CPU with a busy loop). Prints each case's exit status and
# its verdict lines; the full outputs stay in the work folder it names.
#
#   interleave_drift.sh COMPARE BENCHMARK CPU [BENCHMARK_ARG...]
#
# The benchmark's arguments default to -t 0.05 -j 1 -b optimized. Run it under the measurement
# lock, on a CPU of its own: flock /work/measure.lock bench/interleave_drift.sh ... 12
set -u
if [ $# -lt 3 ]; then
    echo "usage: $0 COMPARE BENCHMARK CPU [BENCHMARK_ARG...]" >&2
    exit 2
fi
compare=$(realpath "$1")
benchmark=$(realpath "$2")
cpu=$3
shift 3
if [ $# -eq 0 ]; then
    set -- -t 0.05 -j 1 -b optimized
fi
work=$(mktemp -d /tmp/interleave_drift.XXXXXX)
busy_pid=

start_busy() {
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    busy_pid=$!
}

stop_busy() {
    if [ -n "$busy_pid" ]; then
        kill "$busy_pid" 2>/dev/null
        wait "$busy_pid" 2>/dev/null
        busy_pid=
    fi
}
trap 'stop_busy' EXIT
trap 'exit 130' INT TERM

show() {
    echo "== $1: exit $2"
    grep -E '^(Verdict|Score|Overall score|Optimized score|Non optimized score|- |\| Score)' \
        "$3" | head -8
}

# 1. Interleaved, the load starting once five records are written.
mkdir "$work/midway" && cd "$work/midway" || exit 1
(
    while [ "$(ls old-*.json new-*.json 2>/dev/null | wc -l)" -lt 5 ]; do sleep 0.05; done
    exec taskset -c "$cpu" sh -c 'while :; do :; done'
) &
watcher=$!
taskset -c "$cpu" "$compare" --fail-if-slower --interleave 5 "$benchmark" "$@" -- \
    "$benchmark" "$@" > out.txt 2> err.txt
status=$?
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
show "interleaved, the same program, a load from the 6th of 10 runs on" $status out.txt

# 2. Two blocks, the same load between them.
mkdir "$work/blocks" && cd "$work/blocks" || exit 1
taskset -c "$cpu" "$benchmark" -q -r 5 -o old "$@" > /dev/null 2> old.err
start_busy
taskset -c "$cpu" "$benchmark" -q -r 5 -o new "$@" > /dev/null 2> new.err
stop_busy
"$compare" --fail-if-slower old-*.json -- new-*.json > out.txt 2> err.txt
show "two blocks, the same program, the load during the second" $? out.txt

# 3. Interleaved, every new run sharing its CPU with a busy loop.
mkdir "$work/slowed" && cd "$work/slowed" || exit 1
cat > slowed.sh <<EOF
#!/bin/sh
taskset -c $cpu sh -c 'while :; do :; done' &
busy=\$!
"$benchmark" "\$@"
status=\$?
kill \$busy
exit \$status
EOF
chmod +x slowed.sh
taskset -c "$cpu" "$compare" --fail-if-slower --interleave 5 "$benchmark" "$@" -- \
    ./slowed.sh "$@" > out.txt 2> err.txt
show "interleaved, the new side sharing its CPU with a busy loop" $? out.txt
echo "outputs: $work"
