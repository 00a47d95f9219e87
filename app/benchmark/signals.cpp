#include "signals.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <csignal>

namespace {

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Runs on any thread at any moment, so it does only what is async-signal-safe: unlink through
// the library, then raise. SA_RESETHAND has put back the default action and SA_NODEFER leaves
// the signal unblocked, so raising it again ends the program by that signal, as the shell expects.
void remove_unfinished_reports_and_end(int signal_number) {
    tb_remove_unfinished_reports();
    raise(signal_number);
}

void remove_unfinished_reports_on(int signal_number) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = remove_unfinished_reports_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigaction(signal_number, &action, nullptr);
}

void ignore(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void app_handle_signals() {
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
    for (const int signal_number : ENDING_SIGNALS) {
        remove_unfinished_reports_on(signal_number);
    }
}
