// The interleaved runner: two benchmark command lines run alternately, each run writing one
// record in the current folder, so that a change of the machine during the series touches both
// sides alike instead of passing for a slower program.
#ifndef TAMREL_APP_COMPARE_INTERLEAVE_H
#define TAMREL_APP_COMPARE_INTERLEAVE_H

#include <string>
#include <vector>

// The most runs of each side.
constexpr int INTERLEAVE_MAX_COUNT = 1000;

struct InterleaveSetup {
    // Runs of each side.
    int count;
    // The program and its arguments, without the -q and -o the runner adds.
    std::vector<std::string> old_command;
    std::vector<std::string> new_command;
    // No line on standard error for each run.
    bool quiet;
};

// Reads the runner's part of the command line: count_text is the value of --interleave, and
// argv[first] on is "OLD_PROGRAM [ARG...] -- NEW_PROGRAM [ARG...]" (the first "--" separates the
// two command lines). False with the reason when the count is no whole number from 1 to
// INTERLEAVE_MAX_COUNT, a command line is empty, or one holds an option that names the reports
// (-o) or repeats the benchmark (-r): the runner sets the first and is the second.
bool interleave_parse(const char* count_text, int argc, char** argv, int first,
                      InterleaveSetup* setup, std::string* reason);

// Runs the series in the order A B B A A B B A ..., each run as PROGRAM -q -o SIDE-K ARG...
// with its standard input and output on /dev/null; it writes SIDE-K.json (and the benchmark its
// text and HTML reports beside it). Refuses before the first run when one of those files exists. A
// run that fails or writes no record stops the series; the records made so far stay. A SIGINT,
// SIGTERM or SIGHUP is passed on to the running program, which is waited for, and then ends this
// program by the same signal. 0 with the records' paths in order, else the exit status after a
// message on standard error: COMPARE_EXIT_USAGE when a file exists, COMPARE_EXIT_FAILURE when a run
// failed.
int interleave_run(const InterleaveSetup& setup, std::vector<std::string>* old_paths,
                   std::vector<std::string>* new_paths);

#endif
