#include "report_file.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrel {

int (*g_report_sync_file)(int descriptor) = fsync;

namespace {

// Attempts at a free temporary name before giving up; each name is new, so only a folder
// crowded with such names by someone else runs out.
const int TEMPORARY_NAME_ATTEMPTS = 100;
const char NAME_CHARACTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const int SUFFIX_LENGTH = 6;

std::atomic<unsigned long long> g_name_counter{0};

// A value that differs between the processes, threads and attempts that may race for a name.
unsigned long long name_seed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long count = g_name_counter.fetch_add(1, std::memory_order_relaxed);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec);
    seed ^= static_cast<unsigned long long>(getpid()) << 32;
    seed ^= count * 0x9E3779B97F4A7C15ULL;
    return seed;
}

// path, a dot and six letters or digits, as a new heap text; null when memory is short.
char* make_temporary_name(const char* path) {
    const std::size_t length = std::strlen(path);
    auto* name = static_cast<char*>(std::malloc(length + 2 + SUFFIX_LENGTH));
    if (name == nullptr) {
        return nullptr;
    }
    std::memcpy(name, path, length);
    name[length] = '.';
    unsigned long long seed = name_seed();
    const unsigned long long base = sizeof NAME_CHARACTERS - 1;
    for (int i = 0; i < SUFFIX_LENGTH; ++i) {
        name[length + 1 + static_cast<std::size_t>(i)] = NAME_CHARACTERS[seed % base];
        seed /= base;
    }
    name[length + 1 + SUFFIX_LENGTH] = '\0';
    return name;
}

// Creates a new file next to path, never following a link and never reusing an existing
// entry, with the mode fopen would give it; its descriptor, or -1 with errno set.
int create_temporary(const char* path, char** temporary_path) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        char* name = make_temporary_name(path);
        if (name == nullptr) {
            errno = ENOMEM;
            return -1;
        }
        const int descriptor =
            open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            *temporary_path = name;
            return descriptor;
        }
        const int error = errno;
        std::free(name);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The temporary files of the reports being written, for tb_remove_unfinished_reports, which a
// signal handler may call at any moment: fixed slots of plain bytes behind lock-free flags, so
// it needs no allocation and no lock. A slot is filled before its flag says LISTED and the flag
// is cleared before the slot is reused.
enum { UNFINISHED_SLOT_COUNT = 8 };
enum { SLOT_FREE = 0, SLOT_TAKEN = 1, SLOT_LISTED = 2 };

struct UnfinishedSlot {
    std::atomic<int> state;
    // A longer name cannot be opened (ENAMETOOLONG), so every temporary file's name fits.
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slot flags");

UnfinishedSlot g_unfinished[UNFINISHED_SLOT_COUNT];

// Lists a temporary file; the slot's number, or -1 when every slot is in use or the name does
// not fit (that file is then written all the same, only not removed on a signal).
int list_unfinished(const char* temporary_path) {
    const std::size_t length = std::strlen(temporary_path);
    for (int index = 0; index < UNFINISHED_SLOT_COUNT && length < PATH_MAX; ++index) {
        UnfinishedSlot& slot = g_unfinished[index];
        int expected = SLOT_FREE;
        if (slot.state.compare_exchange_strong(expected, SLOT_TAKEN, std::memory_order_acquire)) {
            std::memcpy(slot.path, temporary_path, length + 1);
            slot.state.store(SLOT_LISTED, std::memory_order_release);
            return index;
        }
    }
    return -1;
}

// Called once the temporary file is renamed or removed: a signal in between finds no file under
// the listed name, which is harmless.
void unlist_unfinished(ReportFile* out) {
    if (out->unfinished_slot >= 0) {
        g_unfinished[out->unfinished_slot].state.store(SLOT_FREE, std::memory_order_release);
        out->unfinished_slot = -1;
    }
}

// Keeps every signal of this thread pending while a temporary file exists but is not listed, so
// no handler can run and end the program in between; they are delivered on release.
struct SignalsHeld {
    sigset_t previous;
};

void hold_signals(SignalsHeld* held) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &held->previous);
}

void release_signals(const SignalsHeld& held) {
    pthread_sigmask(SIG_SETMASK, &held.previous, nullptr);
}

// create_temporary for out->path, listed for tb_remove_unfinished_reports before any signal can
// see the new file; its descriptor, or -1 with errno set.
int create_listed_temporary(ReportFile* out) {
    SignalsHeld held{};
    hold_signals(&held);
    const int descriptor = create_temporary(out->path, &out->temporary_path);
    const int error = errno;
    if (descriptor >= 0) {
        out->unfinished_slot = list_unfinished(out->temporary_path);
    }
    release_signals(held);
    errno = error;
    return descriptor;
}

// Only a missing entry or a regular file may be replaced by a report: a link's target stays
// untouched, and a folder, FIFO or device is never swapped for a file. Sets errno when not.
bool may_replace(const char* path) {
    // An empty name names no entry: the rename of a report to it would fail at the end.
    if (path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    struct stat entry {};
    if (lstat(path, &entry) != 0) {
        return errno == ENOENT;
    }
    if (S_ISREG(entry.st_mode)) {
        return true;
    }
    errno = S_ISDIR(entry.st_mode) ? EISDIR : EEXIST;
    return false;
}

void remember_failure(ReportFile* out) {
    if (out->first_errno == 0) {
        // A stream may fail without setting errno; EIO still names the fault.
        out->first_errno = errno != 0 ? errno : EIO;
    }
}

// Removes the temporary file; the report at the final name stays as it was.
void discard_temporary(ReportFile* out) {
    unlink(out->temporary_path);
    unlist_unfinished(out);
    std::free(out->temporary_path);
    out->temporary_path = nullptr;
}

} // namespace

bool report_open(ReportFile* out, const char* path, const char* mode) {
    out->file = nullptr;
    out->first_errno = 0;
    out->path = path;
    out->temporary_path = nullptr;
    out->unfinished_slot = -1;
    if (!may_replace(path)) {
        return false;
    }
    const int descriptor = create_listed_temporary(out);
    if (descriptor < 0) {
        return false;
    }
    out->file = fdopen(descriptor, mode);
    if (out->file == nullptr) {
        const int error = errno;
        close(descriptor);
        discard_temporary(out);
        errno = error;
        return false;
    }
    return true;
}

} // namespace tamrel

using namespace tamrel;

extern "C" int tb_check_report_path(const char* path) {
    if (path == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (!may_replace(path)) {
        return TB_STATUS_FILE_ERROR;
    }
    // The trial file is removed again before any signal can end the program and leave it.
    SignalsHeld held{};
    hold_signals(&held);
    char* temporary_path = nullptr;
    const int descriptor = create_temporary(path, &temporary_path);
    const int error = errno;
    if (descriptor >= 0) {
        close(descriptor);
        unlink(temporary_path);
        std::free(temporary_path);
    }
    release_signals(held);
    if (descriptor < 0) {
        errno = error;
        return report_failure_status(error);
    }
    return TB_STATUS_OK;
}

namespace tamrel {

void report_check(ReportFile* out, int written) {
    if (written < 0) {
        remember_failure(out);
    }
}

int report_printf(ReportFile* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    errno = 0;
    const int written = std::vfprintf(out->file, format, args);
    va_end(args);
    report_check(out, written);
    return written;
}

int report_failure_status(int error) {
    return error == ENOMEM ? TB_STATUS_OUT_OF_MEMORY : TB_STATUS_FILE_ERROR;
}

int report_close(ReportFile* out) {
    errno = 0;
    if (std::fflush(out->file) != 0 || std::ferror(out->file) != 0) {
        remember_failure(out);
    }
    // The data must be on disk before the name points to it, or a crash could leave an empty
    // report in place of the previous one.
    errno = 0;
    if (out->first_errno == 0 && g_report_sync_file(fileno(out->file)) != 0) {
        remember_failure(out);
    }
    errno = 0;
    if (std::fclose(out->file) != 0) {
        remember_failure(out);
    }
    out->file = nullptr;
    errno = 0;
    if (out->first_errno == 0 && std::rename(out->temporary_path, out->path) != 0) {
        remember_failure(out);
    }
    if (out->first_errno != 0) {
        discard_temporary(out);
        errno = out->first_errno;
        return report_failure_status(errno);
    }
    unlist_unfinished(out);
    std::free(out->temporary_path);
    out->temporary_path = nullptr;
    return TB_STATUS_OK;
}

} // namespace tamrel

extern "C" int tb_remove_unfinished_reports(void) {
    // A handler that returns must leave errno as the interrupted code had it.
    const int saved_errno = errno;
    for (UnfinishedSlot& slot : g_unfinished) {
        if (slot.state.load(std::memory_order_acquire) == SLOT_LISTED) {
            unlink(slot.path);
        }
    }
    errno = saved_errno;
    return TB_STATUS_OK;
}
