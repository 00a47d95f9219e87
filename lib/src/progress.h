/* The progress relay from the first engine thread of a run to the user's progress callback. */
#ifndef TAMREL_LIB_SRC_PROGRESS_H
#define TAMREL_LIB_SRC_PROGRESS_H

namespace tamrel {

/* The engine's progress handler for the first thread of a run; data is the context. Passes the
 * user's callback a percentage of the whole benchmark and a message. */
int progress_relay(void* data, int current_kernel, int current_run);

} // namespace tamrel

#endif
