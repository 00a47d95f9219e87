#!/bin/bash
#SBATCH --job-name=tamrel-fleet
#SBATCH --exclusive
#SBATCH --output=tamrel-fleet-%j.out
#
# tamrel-fleet.sbatch: the Brellwin Tamrel Benchmark on every node of a Slurm allocation, then
# the fleet view of all their records.
#
#   sbatch -N NODES [--ntasks-per-node=N] tamrel-fleet.sbatch [--results DIR] [--budget SECONDS]
#          [BENCHMARK OPTIONS]
#   tamrel-fleet.sbatch --help     (its usage, inside a job or not)
#
# Each task runs one benchmark (srun --exclusive, one task per node unless --ntasks-per-node
# says more) with the options given, and its reports go to DIR/JOBID/NAME.{txt,html,json},
# where NAME is the node's name, followed by .TASK when a node runs several tasks. DIR is on a
# file system that every node shares; default: tamrel-results in the submit directory. The
# script names the reports itself, so an -o among the options is refused. Then
# tamrel_compare --fleet writes DIR/JOBID/fleet.txt and DIR/JOBID/fleet.html (also printed to
# the job's output), and the job ends with its exit status: 0 nothing flagged, 3 an outlier,
# 1 a benchmark failed (named in the fleet output with its reason: the first line of its
# standard error when it refused its options, else the last; kept in NAME.err), did not finish
# within its time budget, or a record was unreadable.
#
# Time budget: every task is ended when it runs longer than the budget, and named as failed
# ("did not finish within N s"), so that a hung node cannot keep the others' records from the
# fleet. The budget is 60 s plus twice the time the benchmark measures: 72 measurements of the
# time per kernel (-t, default 0.5 s) per run, and 1 run for a Manual benchmark (-t), 6 for a
# Full one, 22 for a Workstation one (-w, whose 2 longest runs last 8 times longer each), so
# 492 s for the defaults; --budget SECONDS sets another. It is cut to the job's time left less
# 30 s, so that the fleet step always runs before the job's time limit.
#
set -u

usage() {
    cat <<'TEXT'
Usage: sbatch -N NODES [--ntasks-per-node=N] tamrel-fleet.sbatch [--results DIR]
              [--budget SECONDS] [BENCHMARK OPTIONS]
       tamrel-fleet.sbatch -h|--help
Runs the Brellwin Tamrel Benchmark once per task on every node of the Slurm allocation (one
task per node unless --ntasks-per-node says more), then ranks the nodes with
tamrel_compare --fleet.
The script's own options, before the benchmark's:
  --results DIR     the fleet lands in DIR/JOBID/: NODE.txt, NODE.html and NODE.json for each
                    task (NODE.TASK with several tasks per node), with its NODE.out, NODE.err
                    and NODE.status, then fleet.txt and fleet.html
                    [default tamrel-results in the submit directory]; a folder every node shares
  --budget SECONDS  each task's time budget, past which it is ended and named as failed
                    [default 60 s plus twice the time the benchmark measures: 492 s for the
                    defaults]; cut to the job's time left less 30 s
  -h, --help        this text
Passed on to tamrel_benchmark on every node: -c, -j, -t, -w, -b and --placement, in any form
it reads (--threads=4, -j4, -qw); the benchmark always runs quiet (-q), and on the task's CPUs
(-j SLURM_CPUS_PER_TASK) unless a -j is given.
Refused, with status 2: -o and --output (the script names each task's reports), -r and
--repetitions (the fleet ranks one record per task).
Exit status: 0 nothing flagged, 3 an outlier, 1 a benchmark failed, did not finish within its
budget or left an unreadable record (named in the fleet output), 2 a bad command line.
TEXT
}

results=${SLURM_SUBMIT_DIR:-$PWD}/tamrel-results
budget=
while [[ ${1:-} == --results || ${1:-} == --budget || ${1:-} == -h || ${1:-} == --help ]]; do
    if [[ $1 == -h || $1 == --help ]]; then
        usage
        exit 0
    fi
    if [[ $# -lt 2 || -z $2 ]]; then
        echo "tamrel-fleet: option '$1' needs a value" >&2
        exit 2
    fi
    if [[ $1 == --budget ]]; then
        if [[ ! $2 =~ ^[0-9]+$ || $2 -lt 1 ]]; then
            echo "tamrel-fleet: invalid budget '$2' (whole seconds, at least 1)" >&2
            exit 2
        fi
        budget=$2
    else
        results=$2
    fi
    shift 2
done

# The benchmark's options in the forms it reads, written out by getopt(1) one option and one value
# at a time (-j4 becomes -j 4, --time=2 becomes --time 2, -qw becomes -q -w), so that the scan
# below sees each of them; a line getopt cannot read is passed on as it is, for the benchmark to
# refuse in its own words.
if normalized=$(getopt -q -o '+o:c:j:t:wr:b:qh' -l 'output:,comment:,threads:,time:,workstation,'\
'repetitions:,build:,quiet,placement:,version,help' -- "$@"); then
    eval "set -- $normalized"
    # getopt ends the options with "--"; the benchmark refuses any word after it.
    [[ ${!#} == -- ]] && set -- "${@:1:$#-1}"
fi

# The mode, the time per kernel and the builds give the time budget.
mode=full
seconds=0.5
builds=1
arguments=("$@")
for ((index = 0; index < ${#arguments[@]}; ++index)); do
    case ${arguments[index]} in
    -h | --help)
        usage
        exit 0
        ;;
    -o | --output)
        echo "tamrel-fleet: option '${arguments[index]}' is refused: the job script names each" \
            "task's reports itself (RESULTS/JOBID/NAME.txt, .html and .json)" >&2
        exit 2
        ;;
    -t | --time)
        mode=manual
        seconds=${arguments[index + 1]:-0.5}
        index=$((index + 1))
        ;;
    -w | --workstation) mode=workstation ;;
    -r | --repetitions)
        echo "tamrel-fleet: option '${arguments[index]}' is refused: the fleet ranks one record" \
            "per task (RESULTS/JOBID/NAME.json)" >&2
        exit 2
        ;;
    -b | --build)
        [[ ${arguments[index + 1]:-} == both ]] && builds=2
        index=$((index + 1))
        ;;
    -c | --comment | -j | --threads | --placement) index=$((index + 1)) ;;
    --) break ;;
    esac
done
if [[ -z ${SLURM_JOB_ID:-} ]]; then
    echo "tamrel-fleet: not inside a Slurm job; submit it with sbatch -N NODES $0" >&2
    exit 2
fi

# 60 s plus twice the measured time: runs x 72 measurements x the time per kernel. A time that
# is no number leaves the benchmark to refuse it; the budget then takes the default time.
if [[ -z $budget ]]; then
    runs=6
    [[ $mode == manual ]] && runs=$builds
    [[ $mode == workstation ]] && runs=22
    budget=$(awk -v runs="$runs" -v seconds="$seconds" 'BEGIN {
        if (seconds !~ /^[ \t]*[+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?/) seconds = 0.5
        budget = 60 + 2 * runs * 72 * (seconds + 0)
        printf "%d\n", budget == int(budget) ? budget : int(budget) + 1 }')
fi
# The job's time left ([DAYS-]HOURS:MINUTES:SECONDS, or UNLIMITED), less 30 s for the fleet.
left=$(squeue -h -j "$SLURM_JOB_ID" -o %L 2>/dev/null)
if [[ $left =~ ^(([0-9]+)-)?(([0-9]+):)?([0-9]+):([0-9]+)$ ]]; then
    left=$((10#${BASH_REMATCH[2]:-0} * 86400 + 10#${BASH_REMATCH[4]:-0} * 3600 +
        10#${BASH_REMATCH[5]} * 60 + 10#${BASH_REMATCH[6]} - 30))
    ((left >= 1)) || left=1
    ((budget <= left)) || budget=$left
fi

# The program of this name: from the variable, beside the script, or on PATH.
program() {
    local chosen=$1 name=$2 script_dir
    if [[ -n $chosen ]]; then
        echo "$chosen"
        return
    fi
    # Slurm runs a copy of the script from its spool, so the submitted path is the one to use.
    script_dir=$(dirname "$(scontrol show job "$SLURM_JOB_ID" 2>/dev/null |
        sed -n 's/^ *Command=\([^ ]*\).*/\1/p')")
    if [[ -x $script_dir/../../../bin/$name ]]; then
        echo "$script_dir/../../../bin/$name"
    else
        command -v "$name" || echo "$name"
    fi
}
benchmark=$(program "${TAMREL_BENCHMARK:-}" tamrel_benchmark)
compare=$(program "${TAMREL_COMPARE:-}" tamrel_compare)

folder=$results/$SLURM_JOB_ID
mkdir -p "$folder" || exit 1
per_node=${SLURM_NTASKS_PER_NODE:-1}
per_node=${per_node%%(*}
threads=$((${SLURM_CPUS_ON_NODE:-1} / per_node))
((threads >= 1)) || threads=1
echo "tamrel-fleet: job $SLURM_JOB_ID on $SLURM_JOB_NODELIST, $per_node task(s) per node," \
    "$threads thread(s) each (Slurm's allocation), at most $budget s each, reports in $folder"

# One task: its benchmark, ended past the budget, its standard output and error kept beside its
# reports, and its exit status in NAME.status, so that a failure can be told from a task that
# never ran (124, or 137 after the KILL that follows when the benchmark did not end on TERM:
# past the budget). Quiet (-q): a progress line that redraws itself would fill NAME.out with
# carriage returns.
# shellcheck disable=SC2016 # expanded by the task's own shell
task='
name=${SLURMD_NODENAME:-$(hostname -s)}
if [[ $1 != 1 ]]; then name=$name.$SLURM_LOCALID; fi
folder=$2 benchmark=$3 budget=$4
shift 4
timeout --kill-after=10 "$budget" "$benchmark" -q -j "${SLURM_CPUS_PER_TASK:-1}" "$@" \
    -o "$folder/$name" >"$folder/$name.out" 2>"$folder/$name.err"
echo $? >"$folder/$name.status"
'
# srun itself is ended too, a while after the tasks' budget, so that a node that never starts or
# never reports its task cannot keep the fleet from being written.
timeout --kill-after=10 $((budget + 60)) \
    srun --ntasks-per-node="$per_node" --cpus-per-task="$threads" --exclusive \
    bash -c "$task" tamrel-task "$per_node" "$folder" "$benchmark" "$budget" "$@"

# Every task the job should have run, by name: its record, or a note of why there is none.
records=()
notes=()
for node in $(scontrol show hostnames "$SLURM_JOB_NODELIST"); do
    for ((local = 0; local < per_node; ++local)); do
        name=$node
        ((per_node == 1)) || name=$node.$local
        status=$(cat "$folder/$name.status" 2>/dev/null)
        if [[ $status == 0 && -f $folder/$name.json ]]; then
            records+=("$folder/$name.json")
            continue
        fi
        # A refused command line (status 2) says why on its first line, before the usage text;
        # any other failure on its last, after the warnings.
        lines=$(grep -v -e '^[[:space:]]*$' -e '^tamrel_benchmark: reports written: ' \
            "$folder/$name.err" 2>/dev/null)
        if [[ $status == 2 ]]; then
            reason=$(head -n 1 <<<"$lines")
        else
            reason=$(tail -n 1 <<<"$lines")
        fi
        if [[ $status == 124 || $status == 137 ]]; then
            reason="did not finish within $budget s"
        elif [[ -z $status ]]; then
            reason="the task did not run or did not end${reason:+: $reason}"
        elif [[ -z $reason ]]; then
            reason="exit status $status and no record"
        fi
        notes+=(--failed "$name: $reason")
    done
done

"$compare" --fleet --html "$folder/fleet.html" "${notes[@]}" "${records[@]}" >"$folder/fleet.txt"
fleet_status=$?
cat "$folder/fleet.txt"
echo "tamrel-fleet: fleet table $folder/fleet.txt, page $folder/fleet.html, status $fleet_status"
exit "$fleet_status"
