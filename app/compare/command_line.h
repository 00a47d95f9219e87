// tamrel_compare's command line: its options in the forms getopt_long reads, and the files of
// each side. Reading it ends nothing: the caller acts on what it returns.
#ifndef TAMREL_APP_COMPARE_COMMAND_LINE_H
#define TAMREL_APP_COMPARE_COMMAND_LINE_H

#include "compare.h"
#include "interleave.h"

#include <string>
#include <vector>

// What the program is asked to do.
enum CommandAction {
    COMMAND_COMPARE,
    COMMAND_FLEET,
    COMMAND_HELP,
    COMMAND_VERSION,
    // --interleave: the series first, then the comparison of its records.
    COMMAND_INTERLEAVE
};

struct CommandLine {
    CommandAction action;
    // A comparison's sides; a fleet's records are old_paths.
    std::vector<std::string> old_paths;
    std::vector<std::string> new_paths;
    // The sides were separated by "--".
    bool separated;
    CompareOutput output;
    // With --fleet: the page (empty for none), and the notes of benchmarks that made no record,
    // "NAME: reason".
    bool html_given;
    std::string html;
    std::vector<std::string> failures;
    // With --interleave: the runs; every argument after its count is the runner's.
    InterleaveSetup interleave;
};

extern const char COMMAND_LINE_USAGE[];

// Reads argv. 0 with the command line read (help or version asked for are actions, not
// exits); else COMPARE_EXIT_USAGE after the message and the usage text on standard error.
// Options may come before or after the files, long ones as --name=value or --name value, in
// any unambiguous abbreviation, short ones bundled; "--" separates the sides, and options may
// follow it too.
int command_line_parse(int argc, char** argv, CommandLine* command);

#endif
