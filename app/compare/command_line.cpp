// getopt_long in the order the arguments come ("-" in front of the short options): a file is
// handed back where it stands, so the files before "--" are the old side's. Its own messages are
// off; the program's name them in its words.
#include "command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char COMMAND_LINE_USAGE[] =
    "Usage: tamrel_compare [OPTION...] OLD.json NEW.json\n"
    "       tamrel_compare [OPTION...] OLD.json... -- NEW.json...\n"
    "       tamrel_compare [OPTION...] [-q] --interleave N OLD_PROGRAM [ARG...] -- NEW_PROGRAM\n"
    "                      [ARG...]\n"
    "       tamrel_compare --fleet [--csv] [--html <page>] [--failed <note>] RECORD.json...\n"
    "Compares JSON records of the Brellwin Tamrel Benchmark: the scores, MP ratios and\n"
    "kernel speeds of every run type both sides hold, old, new and new/old; with several\n"
    "records on a side their medians, and with 4 or more on each side a rank test of each.\n"
    "The verdict: a score is slower when its median fell by more than the threshold and the\n"
    "two-sided Mann-Whitney U test over the records gives p < alpha.\n"
    "\t -p, --percent <percent> mark figures that moved by more than this  [default 5]\n"
    "\t --alpha <alpha> ... the rank test's level for marks and the verdict  [default 0.05]\n"
    "\t --kernels     ..... the verdict judges every kernel too, with Holm's correction\n"
    "\t --fleet       ..... one ranked row per record, outliers flagged\n"
    "\t --csv         ..... the comparison's or the fleet's table as CSV\n"
    "\t --markdown    ..... the comparison's table as Markdown\n"
    "\t --json        ..... the comparison as one JSON document\n"
    "\t --fail-if-slower .. exit status 3 when the verdict is slower, 4 when there is none\n"
    "\t --interleave N .... run the two programs alternately, N times each; compare\n"
    "\t -q, --quiet   ..... with --interleave: no line on standard error per run\n"
    "\t --html <page> ..... with --fleet: also write the table and a chart as a page\n"
    "\t --failed <note> ... with --fleet: a benchmark that made no record, 'NAME: reason'\n"
    "\t -h, --help    ..... show this text\n"
    "\t --version     ..... show the version\n"
    "Exit status: 0 done, 1 a record refused or no output, 2 a bad command line,\n"
    "3 the fleet has outliers, or --fail-if-slower and the verdict is slower,\n"
    "4 --fail-if-slower and no verdict (too few records, or nothing compared).\n";

namespace {

constexpr char PROGRAM_NAME[] = "tamrel_compare";

// getopt's codes of the long options without a short form, above every character.
enum LongCode {
    CODE_FLEET = 256,
    CODE_CSV,
    CODE_MARKDOWN,
    CODE_JSON,
    CODE_FAIL_IF_SLOWER,
    CODE_HTML,
    CODE_FAILED,
    CODE_VERSION,
    CODE_INTERLEAVE,
    CODE_ALPHA,
    CODE_KERNELS,
};

// "-": files come back as code 1 where they stand; ":": a missing value comes back as ':'.
constexpr char SHORT_OPTIONS[] = "-:p:hq";

const struct option LONG_OPTIONS[] = {
    {"percent", required_argument, nullptr, 'p'},
    {"fleet", no_argument, nullptr, CODE_FLEET},
    {"csv", no_argument, nullptr, CODE_CSV},
    {"markdown", no_argument, nullptr, CODE_MARKDOWN},
    {"json", no_argument, nullptr, CODE_JSON},
    {"fail-if-slower", no_argument, nullptr, CODE_FAIL_IF_SLOWER},
    {"alpha", required_argument, nullptr, CODE_ALPHA},
    {"kernels", no_argument, nullptr, CODE_KERNELS},
    {"html", required_argument, nullptr, CODE_HTML},
    {"failed", required_argument, nullptr, CODE_FAILED},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, CODE_VERSION},
    {"interleave", required_argument, nullptr, CODE_INTERLEAVE},
    {"quiet", no_argument, nullptr, 'q'},
    {nullptr, 0, nullptr, 0},
};

// The forms chosen, in the order given, so that two of them can be named.
struct Choices {
    bool fleet;
    bool csv;
    bool markdown;
    bool json;
    bool quiet;
    bool alpha;
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", PROGRAM_NAME, message.c_str(), COMMAND_LINE_USAGE);
    return COMPARE_EXIT_USAGE;
}

bool read_percent(const char* text, double* percent) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    *percent = value;
    return true;
}

// The option as the user wrote it, without a value after "=": "-x", "--frobnicate"; argument is
// the argument that holds it (a bundle of short options, or a long option).
std::string written_option(const char* argument) {
    const std::string text = argument;
    if (text.compare(0, 2, "--") == 0) {
        return text.substr(0, text.find('='));
    }
    return std::string("-") + static_cast<char>(optopt);
}

// The message for what getopt refused: an unknown or ambiguous option, or a value given to an
// option that takes none.
int refused_option(const char* argument) {
    const std::string written = written_option(argument);
    if (std::strchr(argument, '=') != nullptr && written.compare(0, 2, "--") == 0) {
        for (const struct option* known = LONG_OPTIONS; known->name != nullptr; ++known) {
            if (known->has_arg == no_argument && std::string("--") + known->name == written) {
                return usage_error("option '" + written + "' takes no value");
            }
        }
    }
    std::string matches;
    for (const struct option* known = LONG_OPTIONS; known->name != nullptr; ++known) {
        const std::string name = std::string("--") + known->name;
        if (written.size() > 2 && name.compare(0, written.size(), written) == 0) {
            matches += (matches.empty() ? "" : ", ") + name;
        }
    }
    if (!matches.empty()) {
        return usage_error("ambiguous option '" + written + "' (" + matches + ")");
    }
    return usage_error("unknown option '" + written + "'");
}

int missing_value(const char* argument) {
    return usage_error("option '" + written_option(argument) + "' needs a value");
}

// alpha lies strictly between 0 and 1.
bool read_alpha(const char* text, double* alpha) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !(value > 0.0 && value < 1.0)) {
        return false;
    }
    *alpha = value;
    return true;
}

int read_failed_note(const char* value, CommandLine* command) {
    const char* colon = std::strstr(value, ": ");
    if (colon == nullptr || colon == value) {
        return usage_error(std::string("invalid note '") + value + "' (NAME: reason)");
    }
    command->failures.emplace_back(value);
    return 0;
}

// Acts on one option or file; 0, or the exit status after a usage error.
int take(int code, CommandLine* command, Choices* choices) {
    switch (code) {
        case 1:
            (command->separated ? command->new_paths : command->old_paths).emplace_back(optarg);
            return 0;
        case 'p':
            return read_percent(optarg, &command->output.percent)
                       ? 0
                       : usage_error(std::string("invalid percentage '") + optarg +
                                     "' (a finite number, not negative)");
        case CODE_FLEET:
            choices->fleet = true;
            return 0;
        case CODE_CSV:
            choices->csv = true;
            return 0;
        case CODE_MARKDOWN:
            choices->markdown = true;
            return 0;
        case CODE_JSON:
            choices->json = true;
            return 0;
        case CODE_FAIL_IF_SLOWER:
            command->output.fail_if_slower = true;
            return 0;
        case CODE_ALPHA:
            choices->alpha = true;
            return read_alpha(optarg, &command->output.alpha)
                       ? 0
                       : usage_error(std::string("invalid alpha '") + optarg +
                                     "' (a number above 0 and below 1)");
        case CODE_KERNELS:
            command->output.kernels = true;
            return 0;
        case CODE_HTML:
            command->html_given = true;
            command->html = optarg;
            return 0;
        case CODE_FAILED:
            return read_failed_note(optarg, command);
        case 'q':
            choices->quiet = true;
            return 0;
        default:
            break;
    }
    return usage_error("unknown option");
}

// Reads argv[1..argc) with getopt, from its start; *stop is set when it stopped at "--", and
// *action when help or the version was asked for (the rest is then not read).
int read_arguments(int argc, char** argv, CommandLine* command, Choices* choices, bool* stop) {
    optind = 0;
    opterr = 0;
    *stop = false;
    for (;;) {
        const int before = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr);
        if (code == -1) {
            *stop = before < argc && optind == before + 1 && std::strcmp(argv[before], "--") == 0;
            return 0;
        }
        if (code == 'h' || code == CODE_VERSION) {
            command->action = code == 'h' ? COMMAND_HELP : COMMAND_VERSION;
            return 0;
        }
        // Every argument after the count belongs to the two command lines.
        if (code == CODE_INTERLEAVE) {
            command->action = COMMAND_INTERLEAVE;
            std::string reason;
            return interleave_parse(optarg, argc, argv, optind, &command->interleave, &reason)
                       ? 0
                       : usage_error(reason);
        }
        // The argument getopt looked at is the one it began at: a bundle of short options
        // keeps optind until its last one.
        if (code == '?') {
            return refused_option(argv[before]);
        }
        if (code == ':') {
            return missing_value(argv[before]);
        }
        const int status = take(code, command, choices);
        if (status != 0) {
            return status;
        }
    }
}

// The files and their sides, once the options are read: without "--" exactly two, the old and
// the new one; with it, one or more on each side; for the fleet one or more.
int check_fleet(const CommandLine& command, const Choices& choices) {
    if (command.separated) {
        return usage_error("'--' separates the sides of a comparison, not a fleet");
    }
    if (command.old_paths.empty() && command.failures.empty()) {
        return usage_error("the fleet view needs one or more records");
    }
    for (const auto& [given, name] : {std::pair<bool, const char*>{choices.markdown, "--markdown"},
                                      {choices.json, "--json"},
                                      {command.output.fail_if_slower, "--fail-if-slower"}}) {
        if (given) {
            return usage_error(std::string("option '") + name +
                               "' belongs to a comparison, not the fleet view");
        }
    }
    return 0;
}

int check_comparison(CommandLine* command, const Choices& choices, bool interleaved) {
    if (command->html_given || !command->failures.empty()) {
        const char* option = command->html_given ? "--html" : "--failed";
        return usage_error(std::string("option '") + option +
                           "' belongs to the fleet view (--fleet)");
    }
    if ((choices.csv ? 1 : 0) + (choices.markdown ? 1 : 0) + (choices.json ? 1 : 0) > 1) {
        return usage_error("the comparison is written in one form: --csv, --markdown or --json");
    }
    if (interleaved) {
        return 0;
    }
    if (choices.quiet) {
        return usage_error("option '-q' quiets the runs of --interleave");
    }
    if (command->separated) {
        if (command->old_paths.empty() || command->new_paths.empty()) {
            return usage_error("each side of '--' needs one or more records");
        }
        return 0;
    }
    if (command->old_paths.size() > 2) {
        return usage_error("unexpected argument '" + command->old_paths[2] +
                           "' (several records on a side are given as OLD... -- NEW...)");
    }
    if (command->old_paths.size() < 2) {
        return usage_error("two records are needed, the old and the new one");
    }
    command->new_paths.push_back(command->old_paths[1]);
    command->old_paths.pop_back();
    return 0;
}

// The runner compares the records it makes, in the comparison's forms.
int check_interleave(CommandLine* command, const Choices& choices) {
    if (choices.fleet || command->separated || !command->old_paths.empty()) {
        return usage_error("'--interleave' compares the records it makes, no others");
    }
    command->interleave.quiet = choices.quiet;
    return check_comparison(command, choices, true);
}

} // namespace

int command_line_parse(int argc, char** argv, CommandLine* command) {
    *command = CommandLine{};
    command->action = COMMAND_COMPARE;
    command->output = compare_default_output();
    Choices choices = {};
    bool stop = false;
    int status = read_arguments(argc, argv, command, &choices, &stop);
    if (status == 0 && stop && command->action == COMMAND_COMPARE) {
        // The new side: the arguments after "--" read again from their start, with "--" in the
        // place of the program's name; a second "--" stops there once more.
        command->separated = true;
        const int first = optind - 1;
        status = read_arguments(argc - first, argv + first, command, &choices, &stop);
        if (status == 0 && stop && command->action == COMMAND_COMPARE) {
            status = usage_error("'--' may separate the sides only once");
        }
    }
    if (status != 0 ||
        (command->action != COMMAND_COMPARE && command->action != COMMAND_INTERLEAVE)) {
        return status;
    }
    command->output.format = choices.csv        ? COMPARE_CSV
                             : choices.markdown ? COMPARE_MARKDOWN
                             : choices.json     ? COMPARE_JSON
                                                : COMPARE_TEXT;
    if (command->action == COMMAND_INTERLEAVE) {
        return check_interleave(command, choices);
    }
    if (choices.fleet) {
        command->action = COMMAND_FLEET;
        return check_fleet(*command, choices);
    }
    return check_comparison(command, choices, false);
}
