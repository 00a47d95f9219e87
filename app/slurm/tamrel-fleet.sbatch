#!/bin/bash
#SBATCH --job-name=tamrel-fleet
#SBATCH --exclusive
#SBATCH --output=tamrel-fleet-%j.out
#
# tamrel-fleet.sbatch: the Brellwin Tamrel Benchmark on every node of a Slurm allocation, then
# the fleet view of all their records.
#
#   sbatch -N NODES [--ntasks-per-node=N] tamrel-fleet.sbatch [--results DIR] [BENCHMARK OPTIONS]
#
# Each task runs one benchmark (srun --exclusive, one task per node unless --ntasks-per-node
# says more) with the options given, and its reports go to DIR/JOBID/NAME.{txt,html,json},
# where NAME is the node's name, followed by .TASK when a node runs several tasks. DIR is on a
# file system that every node shares; default: tamrel-results in the submit directory. Then
# tamrel_compare --fleet writes DIR/JOBID/fleet.txt and DIR/JOBID/fleet.html (also printed to
# the job's output), and the job ends with its exit status: 0 nothing flagged, 3 an outlier,
# 1 a benchmark failed (named in the fleet output with the last line of its standard error,
# kept in NAME.err) or a record was unreadable.
#
# Threads: each task runs the CPUs that Slurm allocated to it (srun --cpus-per-task: the
# allocation's CPUs on the batch node, SLURM_CPUS_ON_NODE, divided among the tasks of a node)
# as -j, not the count the program detects: without a task plugin that binds tasks to CPUs
# (task/none) a task's affinity holds every CPU of the node. A -j among the options wins. The
# nodes are taken to be alike; on a mixed cluster submit one job per kind of node.
#
# The programs: TAMREL_BENCHMARK and TAMREL_COMPARE when set, else those installed beside this
# script (PREFIX/bin for PREFIX/share/tamrel_benchmark/slurm), else the ones on PATH.
set -u

results=${SLURM_SUBMIT_DIR:-$PWD}/tamrel-results
if [[ ${1:-} == --results ]]; then
    if [[ $# -lt 2 || -z $2 ]]; then
        echo "tamrel-fleet: option '--results' needs a folder" >&2
        exit 2
    fi
    results=$2
    shift 2
fi
if [[ -z ${SLURM_JOB_ID:-} ]]; then
    echo "tamrel-fleet: not inside a Slurm job; submit it with sbatch -N NODES $0" >&2
    exit 2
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
    "$threads thread(s) each (Slurm's allocation), reports in $folder"

# One task: its benchmark, its standard output and error kept beside its reports, and its exit
# status in NAME.status, so that a failure can be told from a task that never ran.
# shellcheck disable=SC2016 # expanded by the task's own shell
task='
name=${SLURMD_NODENAME:-$(hostname -s)}
if [[ $1 != 1 ]]; then name=$name.$SLURM_LOCALID; fi
folder=$2 benchmark=$3
shift 3
"$benchmark" -j "${SLURM_CPUS_PER_TASK:-1}" "$@" -o "$folder/$name" \
    >"$folder/$name.out" 2>"$folder/$name.err"
echo $? >"$folder/$name.status"
'
srun --ntasks-per-node="$per_node" --cpus-per-task="$threads" --exclusive \
    bash -c "$task" tamrel-task "$per_node" "$folder" "$benchmark" "$@"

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
        reason=$(grep -v '^[[:space:]]*$' "$folder/$name.err" 2>/dev/null | tail -n 1)
        if [[ -z $status ]]; then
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
