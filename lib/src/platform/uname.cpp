// The host's name, and the operating system kernel's release and the machine's architecture as
// uname gives them.
#include "platform.h"

#include "files.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace tamrel {

namespace {

// Copies a field of uname into text; empty when uname fails.
bool copy_uname_field(char* text, size_t size, bool release) {
    struct utsname names {};
    if (uname(&names) != 0) {
        files_copy_cut(text, size, "");
        return false;
    }
    files_copy_cut(text, size, release ? names.release : names.machine);
    return true;
}

} // namespace

bool get_host_name(char* name, size_t size) {
    if (size == 0) {
        return false;
    }
    if (gethostname(name, size) != 0) {
        name[0] = '\0';
        return false;
    }
    // A name cut to the buffer may come without its terminating zero.
    name[size - 1] = '\0';
    return true;
}

bool get_kernel_release(char* release, size_t size) {
    return copy_uname_field(release, size, true);
}

bool get_machine_architecture(char* architecture, size_t size) {
    return copy_uname_field(architecture, size, false);
}

} // namespace tamrel
