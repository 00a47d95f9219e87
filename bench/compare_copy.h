// The records of tb_engine_compare's copy list, which bench/CMakeLists.txt generates into
// compare_copies.h: the flag sets and the engine copies compiled from them.
#ifndef TAMREL_BENCH_COMPARE_COPY_H
#define TAMREL_BENCH_COMPARE_COPY_H

// Set 0 is the optimised engine's own flags, set 1 the control, the others the variants.
struct FlagSet {
    const char* name;
    const char* compiler; // another compiler with its optimised flags, or "" for the build's own
    const char* flags;    // added after the optimised engine's own
    int shift;            // bytes added to every padding of this set's copies
};

// One compiled copy of the engine: its flag set, the bytes before its code and its entry.
struct EngineCopy {
    int flag_set;
    int padding;
    void* (*entry)(void* benchmark_args);
};

#endif
