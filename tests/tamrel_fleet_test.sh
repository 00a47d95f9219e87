#!/bin/bash
# The Slurm job script without Slurm: its --help inside a job and outside one, its refusals of
# the options it cannot pass on, in every form the benchmark reads, and the time budget it takes
# from options written as the benchmark reads them (-t0.01, --time=0.01, -wt), inside a stand-in
# job whose srun, scontrol, squeue and compare tool do nothing.
#
#   tamrel_fleet_test.sh SCRIPT
set -u
script=$(realpath "$1")
failures=0
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

fail() {
    echo "$*"
    failures=$((failures + 1))
}

# Runs the script with the arguments; sets status, out and err.
run() {
    out=$(bash "$script" "$@" 2>"$folder/err")
    status=$?
    err=$(cat "$folder/err")
}

for job in "" 42; do
    for request in -h --help "--results $folder/r --help" "-t 0.5 -c x --help"; do
        # shellcheck disable=SC2086 # the request is several words
        SLURM_JOB_ID=$job run $request
        where=${job:+inside job $job}
        [[ $status == 0 ]] || fail "'$request' ${where:-outside a job} ends with $status"
        [[ -z $err ]] || fail "'$request' ${where:-outside a job} writes to standard error: $err"
        for named in "Usage: sbatch -N NODES" "--results DIR" "--budget SECONDS" "DIR/JOBID/" \
            "fleet.html" "-o and --output" "-r and" "--repetitions" "--placement" "Exit status:"; do
            [[ $out == *"$named"* ]] || fail "'$request' does not name '$named'"
        done
    done
done

refusals=(
    "-o mine|option '-o' is refused"
    "--output=mine|option '--output' is refused"
    "-qomine|option '-o' is refused"
    "--out mine|option '--output' is refused"
    "-r3|option '-r' is refused"
    "--repetitions=2|option '--repetitions' is refused"
    "--budget|option '--budget' needs a value"
    "--budget 0|invalid budget '0'"
    "-t 0.5|not inside a Slurm job"
)
for refusal in "${refusals[@]}"; do
    arguments=${refusal%%|*}
    # shellcheck disable=SC2086 # the arguments are several words
    SLURM_JOB_ID='' run $arguments
    [[ $status == 2 ]] || fail "'$arguments' ends with $status, not 2"
    [[ $err == "tamrel-fleet: ${refusal#*|}"* ]] || fail "'$arguments' says: $err"
done

# A stand-in job: the script says each task's budget in its first line.
mkdir "$folder/bin"
for command in srun scontrol squeue compare; do
    printf '#!/bin/sh\nexit 0\n' >"$folder/bin/$command"
    chmod +x "$folder/bin/$command"
done
budgets=(
    "-t0.01|62"
    "--time=0.01 --build=both|63"
    "-t 0.01 -w|92"
    "-qwt 0.01|62"
    "--threads=2 --workstation|1644"
    "-c -t|492"
)
for case in "${budgets[@]}"; do
    arguments=${case%%|*}
    # shellcheck disable=SC2086 # the arguments are several words
    PATH=$folder/bin:$PATH SLURM_JOB_ID=7 SLURM_JOB_NODELIST=n1 SLURM_SUBMIT_DIR=$folder \
        TAMREL_BENCHMARK=true TAMREL_COMPARE=$folder/bin/compare run $arguments
    [[ $status == 0 ]] || fail "the stand-in job with '$arguments' ends with $status: $err"
    [[ $out == *"at most ${case#*|} s each"* ]] ||
        fail "the stand-in job with '$arguments' does not take a budget of ${case#*|} s: $out"
done

((failures == 0)) || exit 1
echo "tamrel-fleet.sbatch: help, refusals and budgets as expected"
