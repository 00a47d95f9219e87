/*
 * Defines the constant tables that map the library's numeric values to display names, and the
 * table of record keys. Each array takes its length from a count constant, not from its rows: a
 * surplus row fails to compile, while a missing one leaves a null name at the end. The position of
 * a row is its meaning, so rows must keep the order of the values they name.
 */
#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/record_schema.h"

#define TB_NAME_MANUAL "Manual"
#define TB_NAME_WORKSTATION "Workstation"

extern "C" {

const char* const TB_RUN_TYPE_NAMES[TB_RUN_TYPE_COUNT] = {
    TB_NAME_MANUAL, "Single core", "Multi core", "Quad core", TB_NAME_WORKSTATION,
};

const char* const TB_OPTIMIZATION_NAMES[TB_OPTIMIZATION_COUNT] = {
    "Non optimized",
    "Optimized",
};

const char* const TB_EXECUTION_MODE_NAMES[TB_EXECUTION_MODE_COUNT] = {
    TB_NAME_MANUAL,
    "Full",
    TB_NAME_WORKSTATION,
};

// Kernels are numbered from 1, so kernel k is at index k - 1: kernel 3 is "Inner product" at index
// 2. Kernels 6 and 19 share one name, so a name alone does not identify a kernel.
const char* const TB_KERNEL_NAMES[TB_KERNEL_COUNT] = {
    "Hydro fragment",
    "ICCG excerpt (Incomplete Cholesky Conjugate Gradient)",
    "Inner product",
    "Banded linear equations",
    "Tri-diagonal elimination, below diagonal",
    "General linear recurrence equations",
    "Equation of state fragment",
    "ADI integration",
    "Integrate predictors",
    "Difference predictors",
    "First sum",
    "First difference",
    "2-D PIC (Particle In Cell)",
    "1-D PIC (Particle In Cell)",
    "Casual Fortran.  Development version",
    "Monte Carlo search loop",
    "Implicit, conditional computation",
    "2-D explicit hydrodynamics fragment",
    "General linear recurrence equations",
    "Discrete ordinates transport, conditional recurrence on xx",
    "Matrix*matrix product",
    "Planckian distribution",
    "2-D implicit hydrodynamics fragment",
    "Find location of first minimum in array",
};

// Drops the id and puts name before parent, because the braces fill the members of tb_record_key_t
// in their declared order.
#define TB_RECORD_KEY_ROW(id, parent, name, type, nullable, format)                                \
    {name, parent, type, nullable, format},
const tb_record_key_t TB_RECORD_KEYS[TB_RECORD_KEY_COUNT] = {TB_RECORD_KEY_LIST(TB_RECORD_KEY_ROW)};
#undef TB_RECORD_KEY_ROW
}
