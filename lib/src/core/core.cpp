// The kernel engine: workspace initialisation, loop parameters, the 24 kernels, the per-repetition
// bookkeeping and the calibrating driver of one engine thread.
//
// This one source is compiled twice, unoptimised and optimised, each copy under its own entry name
// (TB_CORE_ENTRY). Everything else sits in an anonymous namespace so that both copies link into
// one library; the test build names that namespace (TB_CORE_TEST_NAMESPACE) to reach the internals.
#include "core.h"
#include "clock.h"
#include "records.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#ifndef TB_CORE_ENTRY
#error "TB_CORE_ENTRY must name the entry of this build of the engine"
#endif

#ifdef TB_CORE_TEST_NAMESPACE
namespace TB_CORE_TEST_NAMESPACE {
#else
namespace {
#endif

// ---- Tables: per section and kernel; column 0 is unused. ----

const long nloops[3][25] = {
    {0,  1001, 101, 1001, 1001, 1001, 64,  995,  100, 101, 101, 1001, 1000,
     64, 1001, 101, 75,   101,  100,  101, 1000, 101, 101, 100, 1001},
    {0,  101, 101, 101, 101, 101, 32,  101, 100, 101, 101, 101, 100,
     32, 101, 101, 40,  101, 100, 101, 100, 50,  101, 100, 101},
    {0, 27, 15, 27, 27, 27, 8,  21, 14, 15, 15, 27, 26,
     8, 27, 15, 15, 15, 14, 15, 26, 20, 15, 14, 27},
};

const long lpass[3][25] = {
    {0, 7, 67, 9, 14, 10, 3, 4, 10, 36, 34, 11, 12, 36, 2, 1, 25, 35, 2, 39, 1, 1, 11, 8, 5},
    {0, 40, 40, 53, 70, 55, 7, 22, 6, 21, 19, 64, 68, 41, 10, 1, 27, 20, 1, 23, 8, 1, 7, 5, 31},
    {0, 28, 46, 37, 38, 40, 21, 20, 9, 26, 25, 46, 48, 31, 8, 1, 14, 26, 2, 28, 7, 1, 8, 7, 23},
};

const double number_flops[25] = {0, 5,  4,  2,  2, 2,  2, 16, 36, 17, 9,  1, 1,
                                 7, 11, 33, 10, 9, 44, 6, 26, 2,  17, 11, 1};

// ---- Data generator and initialisation ----

struct Generator {
    double fuzz;
    double buzz;
    double fizz;
};

void reset(Generator* gen) {
    gen->fuzz = 0.0012345;
    gen->buzz = gen->fuzz + 1.0;
    gen->fizz = gen->fuzz * 1.1;
}

double draw(Generator* gen) {
    const double scaled = 1.0 / 10.0;
    const double one = 1.0;
    gen->buzz = (one - gen->fuzz) * gen->buzz + gen->fuzz;
    gen->fuzz = -gen->fuzz;
    return (gen->buzz - gen->fizz) * scaled;
}

void iqranf(Arrays* as1, Parameters* as2) {
    const long nn = 1001;
    const long inset = 1;
    const double span = 1000.0;
    const double spin = 16807.0;
    const double per = 2147483647.0;
    const long seed[3] = {256, 12491249, 1499352848};
    double dkk = (double)seed[as2->Section];
    for (long i = 0; i < nn; i++) {
        double dp = dkk * spin;
        dkk = dp - (double)(long)(dp / per) * per;
        double dq = dkk * span;
        as1->Ix[i] = (long)(dq / per) + inset;
    }
}

// Phase 1: the one-dimensional arrays, interleaved by index.
void fill_vectors(Arrays* as1, Generator* gen) {
    reset(gen);
    for (long k = 0; k < 2048; k++) {
        if (k <= 100) {
            double* const row[] = {as1->Du1,  as1->Du2,  as1->Du3, as1->Vsp, as1->Vstp,
                                   as1->Vxne, as1->Vxnd, as1->Ve3, as1->Vlr, as1->Vlin,
                                   as1->B5,   as1->Sa,   as1->Sb};
            for (double* array : row) {
                array[k] = draw(gen);
            }
        }
        if (k <= 299) {
            as1->Plan[k] = draw(gen);
            as1->D[k] = draw(gen);
        }
        if (k <= 1000) {
            double* const row[] = {as1->U,   as1->V,   as1->W,  as1->X,  as1->Y,   as1->G,
                                   as1->Grd, as1->Dex, as1->Xi, as1->Ex, as1->Ex1, as1->Dex1,
                                   as1->Vx,  as1->Xx,  as1->Rx, as1->Z};
            for (double* array : row) {
                array[k] = draw(gen);
            }
        }
        as1->Rh[k] = draw(gen);
    }
}

// Phases 2 to 4: the matrices. Phase 2 restarts the sequence, 3 and 4 continue it.
void fill_matrices(Arrays* as1, Generator* gen) {
    reset(gen);
    for (long i = 0; i < 512; i++) {
        for (long j = 0; j < 4; j++) {
            as1->P[i][j] = draw(gen);
        }
    }
    for (long i = 0; i <= 100; i++) {
        for (long j = 0; j <= 24; j++) {
            as1->Px[i][j] = draw(gen);
            as1->Cx[i][j] = draw(gen);
            as1->Vy[j][i] = draw(gen);
        }
        for (long j = 0; j <= 6; j++) {
            double(*const planes[])[101] = {as1->Vh, as1->Vf, as1->Vg, as1->Vs, as1->Za,
                                            as1->Zp, as1->Zq, as1->Zr, as1->Zm, as1->Zb,
                                            as1->Zu, as1->Zv, as1->Zz};
            for (double(*plane)[101] : planes) {
                plane[j][i] = draw(gen);
            }
        }
        for (long j = 0; j <= 1; j++) {
            for (long k = 0; k <= 4; k++) {
                as1->U1[j][i][k] = draw(gen);
                as1->U2[j][i][k] = draw(gen);
                as1->U3[j][i][k] = draw(gen);
            }
        }
    }
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            as1->B[j][i] = draw(gen);
            as1->C[j][i] = draw(gen);
            as1->H[j][i] = draw(gen);
        }
    }
}

// Phases 6 to 11: values that replace or follow the draws.
void fill_fixed(Arrays* as1, Parameters* as2) {
    double ds = 1.0;
    const double dw = 0.5;
    for (long l = 0; l < 4; l++) {
        for (long i = 0; i < 512; i++) {
            as1->P[i][l] = ds;
            ds = ds + dw;
        }
    }
    for (long i = 0; i < 96; i++) {
        as1->E[i] = 1;
        as1->F[i] = 1;
    }
    iqranf(as1, as2);
    for (long i = 0; i <= 1000; i++) {
        as1->Dex[i] = as1->Dex[i] * (-100.0);
        as1->Grd[i] = (double)as1->Ix[i];
    }
    as1->Xtra[27] = 0.001;
    as1->D[0] = 1.01980486428764;
    for (long l = 1; l < 300; l++) {
        as1->D[l] = as1->D[l - 1] + 0.0001 / as1->D[l - 1];
    }
}

// Phase 12: kernel 16's zone table, four copies of the pattern for k = 1 to N16.
void fill_zone_pattern(Arrays* as1, Parameters* as2) {
    const long nn = as2->N16;
    const double rr = as1->D[nn - 1];
    long m = 0;
    for (long l = 1; l <= 2; l++) {
        m = 2 * nn * (l - 1);
        for (long j = 1; j <= 2; j++) {
            for (long k = 1; k <= nn; k++) {
                m = m + 1;
                as1->Plan[m - 1] = (((double)k + 1.0) / (double)k) * rr;
                as1->Zone[m - 1] = 2 * k;
            }
        }
    }
    as1->Zone[2 * nn] = nn;
}

// Phases 13 to 16: the adjustments of single kernels.
void adjust_for_kernel(Arrays* as1, Parameters* as2, long which) {
    const long n = as2->Inner_loops;
    if (which == 16) {
        as1->Xtra[30] = as1->D[n - 1];
        as1->Xtra[32] = as1->D[n - 2];
        as1->Xtra[36] = as1->D[n - 3];
        as2->K2 = 0;
        as2->K3 = 0;
    }
    as1->Xtra[26] = 20.0;
    if (which == 22) {
        as1->U[n - 1] = (as1->Xtra[26] * 0.99) * as1->V[n - 1];
    }
    if (which == 24) {
        as1->X[n / 2] = -1.0e10;
    }
}

// Phase 17: pristine copies, taken after the adjustments so a restore puts those back too.
void take_copies(Arrays* as1) {
    for (long i = 0; i <= 1000; i++) {
        as1->X0[i] = as1->X[i];
        as1->W0[i] = as1->W[i];
    }
    for (long i = 0; i < 101; i++) {
        for (long j = 0; j < 25; j++) {
            as1->Px0[i][j] = as1->Px[i][j];
        }
    }
    for (long i = 0; i < 512; i++) {
        for (long j = 0; j < 4; j++) {
            as1->P0[i][j] = as1->P[i][j];
        }
    }
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            as1->H0[i][j] = as1->H[i][j];
        }
    }
    for (long i = 0; i < 2048; i++) {
        as1->Rh0[i] = as1->Rh[i];
    }
    for (long i = 0; i < 101; i++) {
        as1->Vxne0[i] = as1->Vxne[i];
    }
    for (long j = 0; j < 7; j++) {
        for (long i = 0; i < 101; i++) {
            as1->Zr0[j][i] = as1->Zr[j][i];
            as1->Zu0[j][i] = as1->Zu[j][i];
            as1->Zv0[j][i] = as1->Zv[j][i];
            as1->Zz0[j][i] = as1->Zz[j][i];
            as1->Za0[j][i] = as1->Za[j][i];
        }
    }
    as1->Stb50 = as1->Xtra[35];
    as1->Xx0 = as1->Xx[0];
}

void init(Arrays* as1, Parameters* as2, long which) {
    Generator gen;
    fill_vectors(as1, &gen);
    fill_matrices(as1, &gen);
    reset(&gen);
    for (long k = 1; k < 40; k++) {
        as1->Xtra[k] = draw(&gen);
    }
    fill_fixed(as1, as2);
    fill_zone_pattern(as1, as2);
    adjust_for_kernel(as1, as2, which);
    take_copies(as1);
}

// ---- Loop parameters and progress ----

void set_progress(tb_core_progress_callback_handler_t* callback, int current_kernel,
                  int current_run) {
    if (callback != nullptr && callback->callback != nullptr) {
        (void)callback->callback(callback->data, current_kernel, current_run);
    }
}

long parameters(Arrays* as1, Parameters* as2, long which,
                tb_core_progress_callback_handler_t* callback) {
    const long section = as2->Section;
    as2->Inner_loops = nloops[section][which];
    as2->N16 = nloops[section][16];
    as2->Flops_per_loop = number_flops[which];
    as2->Outer_loops = lpass[section][which] * as2->Loop_mult;
    as2->Count = 0;
    set_progress(callback, (int)which, (int)section);
    init(as1, as2, which);
    if (as2->Count2 == 0) {
        as2->Secs = thread_clock();
    }
    return 0;
}

// ---- Bookkeeping: checksums, counted operations and restores ----

// start + the sum of values[i] * (i + weight_offset) for i = first to last, term by term.
double weighted_sum(double start, const double* values, long first, long last, long weight_offset) {
    double sum = start;
    for (long i = first; i <= last; i++) {
        sum = sum + values[i] * (double)(i + weight_offset);
    }
    return sum;
}

// Sum over rows 0 to 6 of a [7][101] array (plus a second one, element by element, unless null)
// with the weight m = 101j + i + 1, for m up to 7n.
double plane_sum(const double (*first)[101], const double (*second)[101], long n) {
    double sum = 0.0;
    for (long j = 0; j < 7; j++) {
        for (long i = 0; i < 101; i++) {
            const long m = 101 * j + i + 1;
            if (m <= 7 * n) {
                const double term = second == nullptr ? first[j][i] : first[j][i] + second[j][i];
                sum = sum + term * (double)m;
            }
        }
    }
    return sum;
}

// Checksum of the kernel's data after its last batch; returns the repetitions' iteration count
// (kernel 16 sets the operations of its batch directly).
long checksum(Arrays* as1, Parameters* as2, long which, double* useflops) {
    const long S = as2->Section;
    const long n = as2->Inner_loops;
    double* sum = &as2->Sumcheck[S][which];
    switch (which) {
        case 1:
        case 7:
            *sum = weighted_sum(*sum, as1->X, 0, n - 1, 1);
            return n;
        case 2:
            *sum = weighted_sum(*sum, as1->X, 0, 2 * n - 1, 1);
            return n - 4;
        case 3:
            *sum = as1->Xtra[28];
            return n;
        case 4:
            *sum = weighted_sum(*sum, as1->V, 0, 2, 1);
            return ((n - 5) / 5 + 1) * 3;
        case 5:
        case 11:
            *sum = weighted_sum(*sum, as1->X, 1, n - 1, 0);
            return n - 1;
        case 6:
            *sum = weighted_sum(*sum, as1->W, 0, n - 1, 1);
            return n * ((n - 1) / 2);
        case 8:
            for (long i = 0; i < 2; i++) {
                for (long j = 0; j < 101; j++) {
                    for (long l = 0; l < 5; l++) {
                        const long m = 505 * i + 5 * j + l + 1;
                        if (m <= 10 * n) {
                            *sum = *sum + as1->U1[i][j][l] * (double)m;
                            *sum = *sum + as1->U2[i][j][l] * (double)m;
                            *sum = *sum + as1->U3[i][j][l] * (double)m;
                        }
                    }
                }
            }
            return 2 * n - 2;
        case 9:
        case 10:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 25; j++) {
                    const long m = 25 * i + j + 1;
                    if (m <= 15 * n) {
                        *sum = *sum + as1->Px[i][j] * (double)m;
                    }
                }
            }
            return n;
        case 12:
            *sum = weighted_sum(*sum, as1->X, 0, n - 2, 1);
            return n;
        case 13:
            for (long i = 0; i < 2 * n; i++) {
                for (long j = 0; j < 4; j++) {
                    *sum = *sum + as1->P[i][j] * (double)(4 * i + j + 1);
                }
            }
            for (long i = 0; i < 8 * n / 64; i++) {
                for (long j = 0; j < 64; j++) {
                    const long m = 64 * i + j + 1;
                    if (m <= 8 * n) {
                        *sum = *sum + as1->H[i][j] * (double)m;
                    }
                }
            }
            return n;
        case 14:
            for (long i = 0; i < n; i++) {
                *sum = *sum + (as1->Xx[i] + as1->Vx[i]) * (double)(i + 1);
            }
            for (long i = 0; i < 67; i++) {
                *sum = *sum + as1->Rh[i] * (double)(i + 1);
            }
            return n;
        case 15:
            *sum = plane_sum(as1->Vs, as1->Vy, n);
            return 5 * n - 5;
        case 16:
            *sum = (double)(as2->K2 + as2->K3 + as2->J5 + as2->M16);
            *useflops = (double)(2 * as2->K2 + 10 * as2->K3);
            return 0;
        case 17:
            *sum = as1->Xtra[39];
            for (long i = 0; i < n; i++) {
                *sum = *sum + (as1->Vxne[i] + as1->Vxnd[i]) * (double)(i + 1);
            }
            return n;
        case 18:
            *sum = plane_sum(as1->Zz, as1->Zr, n);
            return 5 * n - 5;
        case 19:
            *sum = weighted_sum(as1->Xtra[35], as1->B5, 0, n - 1, 1);
            return n;
        case 20:
            *sum = weighted_sum(*sum, as1->Xx, 1, n, 0);
            return n;
        case 21:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 25; j++) {
                    *sum = *sum + as1->Px[i][j] * (double)(25 * i + j + 1);
                }
            }
            return 625 * n;
        case 22:
            *sum = weighted_sum(*sum, as1->W, 0, n - 1, 1);
            return n;
        case 23:
            *sum = plane_sum(as1->Za, nullptr, n);
            return 5 * n - 5;
        case 24:
            *sum = (double)as2->M24;
            return n - 1;
        default:
            return 0;
    }
}

// Puts back what kernel `which` changed, so the next batch starts from the same data.
void restore(Arrays* as1, Parameters* as2, long which) {
    const long n = as2->Inner_loops;
    switch (which) {
        case 2:
        case 5:
            for (long i = 0; i < n; i++) {
                as1->X[i] = as1->X0[i];
            }
            break;
        case 4:
            // The three elements that kernel 4 rewrites, so every batch does the same work.
            as1->X[5] = as1->X0[5];
            as1->X[405] = as1->X0[405];
            as1->X[805] = as1->X0[805];
            break;
        case 6:
            for (long i = 0; i < n; i++) {
                as1->W[i] = as1->W0[i];
            }
            break;
        case 10:
            for (long i = 0; i < n; i++) {
                for (long j = 4; j <= 12; j++) {
                    as1->Px[i][j] = as1->Px0[i][j];
                }
            }
            break;
        case 13:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 4; j++) {
                    as1->P[i][j] = as1->P0[i][j];
                }
            }
            for (long i = 0; i < 64; i++) {
                for (long j = 0; j < 64; j++) {
                    as1->H[i][j] = as1->H0[i][j];
                }
            }
            break;
        case 14:
            for (long i = 0; i < n; i++) {
                as1->Rh[as1->Ir[i] - 1] = as1->Rh0[as1->Ir[i] - 1];
                as1->Rh[as1->Ir[i]] = as1->Rh0[as1->Ir[i]];
            }
            break;
        case 17:
            for (long i = 0; i < n; i++) {
                as1->Vxne[i] = as1->Vxne0[i];
            }
            break;
        case 18:
            for (long j = 1; j <= 5; j++) {
                for (long i = 1; i < n; i++) {
                    as1->Zr[j][i] = as1->Zr0[j][i];
                    as1->Zu[j][i] = as1->Zu0[j][i];
                    as1->Zv[j][i] = as1->Zv0[j][i];
                    as1->Zz[j][i] = as1->Zz0[j][i];
                }
            }
            break;
        case 21:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 25; j++) {
                    as1->Px[i][j] = as1->Px0[i][j];
                }
            }
            break;
        case 23:
            for (long j = 1; j <= 5; j++) {
                for (long i = 1; i < n; i++) {
                    as1->Za[j][i] = as1->Za0[j][i];
                }
            }
            break;
        default:
            break;
    }
}

// Ends the kernel's measurement: checksum, net time, counted operations and speed.
void finish_measurement(Arrays* as1, Parameters* as2, long which) {
    const double Scale = 1000000.0;
    const long S = as2->Section;
    double useflops = 0.0;
    as2->Sumcheck[S][which] = 0;
    if (which != 0) {
        const long count = checksum(as1, as2, which, &useflops);
        if (which != 16) {
            useflops = as2->Flops_per_loop * (double)(count * as2->Outer_loops);
        }
    }
    as2->Count2 = 0;
    as2->LoopTime[S][which] = thread_clock() - as2->Secs;
    as2->LoopTime[S][which] =
        as2->LoopTime[S][which] -
        (double)(as2->Outer_loops * as2->Extra_loops[S][which]) * as2->Loopohead;
    as2->LoopFlos[S][which] = (double)as2->Extra_loops[S][which] * useflops;
    as2->LoopSpeed[S][which] = (as2->LoopFlos[S][which] / Scale) / as2->LoopTime[S][which];
}

// A completed batch: finishes the kernel's measurement after its last batch, else restores the
// data for the next one. Kept out of endloop so that the per-repetition part stays a counter
// update and a comparison that the optimised build inlines into every pass loop.
void end_batch(Arrays* as1, Parameters* as2, long which) {
    as2->Count2 = as2->Count2 + 1;
    const bool getend = as2->Count2 == as2->Extra_loops[as2->Section][which];
    if (getend) {
        finish_measurement(as1, as2, which);
    } else {
        as2->Count = 0;
        restore(as1, as2, which);
        as2->K2 = 0;
        as2->K3 = 0;
        as1->Xtra[35] = as1->Stb50;
        as1->Xx[0] = as1->Xx0;
    }
}

long endloop(Arrays* as1, Parameters* as2, RunParameters* as3, long which) {
    (void)as3;
    as2->Count = as2->Count + 1;
    if (as2->Count < as2->Outer_loops) {
        return 0;
    }
    end_batch(as1, as2, which);
    return 0;
}

// ---- Kernels 1 to 12 ----
// Each runs its passes until endloop leaves Count at Outer_loops; at least one pass always runs.

void kernel_hydro(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < n; k++) {
            as1->X[k] = as1->Xtra[28] + as1->Y[k] * (as1->Xtra[30] * as1->Z[k + 10] +
                                                     as1->Xtra[36] * as1->Z[k + 11]);
        }
        endloop(as1, as2, as3, 1);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_iccg(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        long ii = n;
        long ipntp = 0;
        do {
            const long ipnt = ipntp;
            ipntp = ipntp + ii;
            ii = ii / 2;
            long i = ipntp;
            for (long k = ipnt + 1; k < ipntp; k = k + 2) {
                i = i + 1;
                as1->X[i] = as1->X[k] - as1->V[k] * as1->X[k - 1] - as1->V[k + 1] * as1->X[k + 1];
            }
        } while (ii > 0);
        endloop(as1, as2, as3, 2);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_inner_product(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        as1->Xtra[28] = 0.0;
        for (long k = 0; k < n; k++) {
            as1->Xtra[28] = as1->Xtra[28] + as1->Z[k] * as1->X[k];
        }
        endloop(as1, as2, as3, 3);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_banded(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    const long m = 400;
    do {
        for (long k = 6; k <= 1000; k = k + m) {
            long lw = k - 6;
            double temp = as1->X[k - 1];
            for (long j = 4; j < n; j = j + 5) {
                temp = temp - as1->X[lw] * as1->Y[j];
                lw = lw + 1;
            }
            as1->X[k - 1] = as1->Y[4] * temp;
        }
        endloop(as1, as2, as3, 4);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_tridiagonal(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long i = 1; i < n; i++) {
            as1->X[i] = as1->Z[i] * (as1->Y[i] - as1->X[i - 1]);
        }
        endloop(as1, as2, as3, 5);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_recurrence(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long i = 1; i < n; i++) {
            as1->W[i] = 0.01;
            for (long k = 0; k < i; k++) {
                as1->W[i] = as1->W[i] + as1->B[k][i] * as1->W[i - k - 1];
            }
        }
        endloop(as1, as2, as3, 6);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_equation_of_state(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < n; k++) {
            as1->X[k] = as1->U[k] + as1->Xtra[30] * (as1->Z[k] + as1->Xtra[30] * as1->Y[k]) +
                        as1->Xtra[36] *
                            (as1->U[k + 3] +
                             as1->Xtra[30] * (as1->U[k + 2] + as1->Xtra[30] * as1->U[k + 1]) +
                             as1->Xtra[36] *
                                 (as1->U[k + 6] +
                                  as1->Xtra[28] * (as1->U[k + 5] + as1->Xtra[28] * as1->U[k + 4])));
        }
        endloop(as1, as2, as3, 7);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_adi(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    const long nl1 = 0;
    const long nl2 = 1;
    do {
        for (long kx = 1; kx <= 2; kx++) {
            for (long ky = 1; ky < n; ky++) {
                as1->Du1[ky] = as1->U1[nl1][ky + 1][kx] - as1->U1[nl1][ky - 1][kx];
                as1->Du2[ky] = as1->U2[nl1][ky + 1][kx] - as1->U2[nl1][ky - 1][kx];
                as1->Du3[ky] = as1->U3[nl1][ky + 1][kx] - as1->U3[nl1][ky - 1][kx];
                as1->U1[nl2][ky][kx] =
                    as1->U1[nl1][ky][kx] + as1->Xtra[1] * as1->Du1[ky] +
                    as1->Xtra[2] * as1->Du2[ky] + as1->Xtra[3] * as1->Du3[ky] +
                    as1->Xtra[34] *
                        (as1->U1[nl1][ky][kx + 1] - (as1->U1[nl1][ky][kx] + as1->U1[nl1][ky][kx]) +
                         as1->U1[nl1][ky][kx - 1]);
                as1->U2[nl2][ky][kx] =
                    as1->U2[nl1][ky][kx] + as1->Xtra[4] * as1->Du1[ky] +
                    as1->Xtra[5] * as1->Du2[ky] + as1->Xtra[6] * as1->Du3[ky] +
                    as1->Xtra[34] *
                        (as1->U2[nl1][ky][kx + 1] - (as1->U2[nl1][ky][kx] + as1->U2[nl1][ky][kx]) +
                         as1->U2[nl1][ky][kx - 1]);
                as1->U3[nl2][ky][kx] =
                    as1->U3[nl1][ky][kx] + as1->Xtra[7] * as1->Du1[ky] +
                    as1->Xtra[8] * as1->Du2[ky] + as1->Xtra[9] * as1->Du3[ky] +
                    as1->Xtra[34] *
                        (as1->U3[nl1][ky][kx + 1] - (as1->U3[nl1][ky][kx] + as1->U3[nl1][ky][kx]) +
                         as1->U3[nl1][ky][kx - 1]);
            }
        }
        endloop(as1, as2, as3, 8);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_integrate_predictors(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long i = 0; i < n; i++) {
            as1->Px[i][0] = as1->Xtra[22] * as1->Px[i][12] + as1->Xtra[21] * as1->Px[i][11] +
                            as1->Xtra[20] * as1->Px[i][10] + as1->Xtra[19] * as1->Px[i][9] +
                            as1->Xtra[18] * as1->Px[i][8] + as1->Xtra[17] * as1->Px[i][7] +
                            as1->Xtra[16] * as1->Px[i][6] +
                            as1->Xtra[12] * (as1->Px[i][4] + as1->Px[i][5]) + as1->Px[i][2];
        }
        endloop(as1, as2, as3, 9);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_difference_predictors(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long i = 0; i < n; i++) {
            double ar = as1->Cx[i][4];
            double br = ar - as1->Px[i][4];
            as1->Px[i][4] = ar;
            double cr = br - as1->Px[i][5];
            as1->Px[i][5] = br;
            ar = cr - as1->Px[i][6];
            as1->Px[i][6] = cr;
            br = ar - as1->Px[i][7];
            as1->Px[i][7] = ar;
            cr = br - as1->Px[i][8];
            as1->Px[i][8] = br;
            ar = cr - as1->Px[i][9];
            as1->Px[i][9] = cr;
            br = ar - as1->Px[i][10];
            as1->Px[i][10] = ar;
            cr = br - as1->Px[i][11];
            as1->Px[i][11] = br;
            as1->Px[i][13] = cr - as1->Px[i][12];
            as1->Px[i][12] = cr;
        }
        endloop(as1, as2, as3, 10);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_first_sum(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        as1->X[0] = as1->Y[0];
        for (long k = 1; k < n; k++) {
            as1->X[k] = as1->X[k - 1] + as1->Y[k];
        }
        endloop(as1, as2, as3, 11);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_first_difference(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < n; k++) {
            as1->X[k] = as1->Y[k + 1] - as1->Y[k];
        }
        endloop(as1, as2, as3, 12);
    } while (as2->Count < as2->Outer_loops);
}

// ---- Kernels 13 to 24 ----

void kernel_pic_2d(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long ip = 0; ip < n; ip++) {
            long i1 = (long)as1->P[ip][0];
            long j1 = (long)as1->P[ip][1];
            i1 = i1 & 63;
            j1 = j1 & 63;
            as1->P[ip][2] = as1->P[ip][2] + as1->B[j1][i1];
            as1->P[ip][3] = as1->P[ip][3] + as1->C[j1][i1];
            as1->P[ip][0] = as1->P[ip][0] + as1->P[ip][2];
            as1->P[ip][1] = as1->P[ip][1] + as1->P[ip][3];
            long i2 = (long)as1->P[ip][0];
            long j2 = (long)as1->P[ip][1];
            i2 = (i2 & 63) - 1;
            j2 = (j2 & 63) - 1;
            as1->P[ip][0] = as1->P[ip][0] + as1->Y[i2 + 32];
            as1->P[ip][1] = as1->P[ip][1] + as1->Z[j2 + 32];
            i2 = i2 + as1->E[i2 + 32];
            j2 = j2 + as1->F[j2 + 32];
            as1->H[j2][i2] = as1->H[j2][i2] + 1.0;
        }
        endloop(as1, as2, as3, 13);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_pic_1d(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < n; k++) {
            as1->Vx[k] = 0.0;
            as1->Xx[k] = 0.0;
            as1->Ix[k] = (long)as1->Grd[k];
            as1->Xi[k] = (double)as1->Ix[k];
            as1->Ex1[k] = as1->Ex[as1->Ix[k] - 1];
            as1->Dex1[k] = as1->Dex[as1->Ix[k] - 1];
        }
        for (long k = 0; k < n; k++) {
            as1->Vx[k] = as1->Vx[k] + as1->Ex1[k] + (as1->Xx[k] - as1->Xi[k]) * as1->Dex1[k];
            as1->Xx[k] = as1->Xx[k] + as1->Vx[k] + as1->Xtra[27];
            as1->Ir[k] = (long)as1->Xx[k];
            as1->Rx[k] = as1->Xx[k] - (double)as1->Ir[k];
            as1->Ir[k] = (as1->Ir[k] & 2047) + 1;
            as1->Xx[k] = as1->Rx[k] + (double)as1->Ir[k];
        }
        for (long k = 0; k < n; k++) {
            as1->Rh[as1->Ir[k] - 1] = as1->Rh[as1->Ir[k] - 1] + (1.0 - as1->Rx[k]);
            as1->Rh[as1->Ir[k]] = as1->Rh[as1->Ir[k]] + as1->Rx[k];
        }
        endloop(as1, as2, as3, 14);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_casual(Arrays* as1, Parameters* as2, RunParameters* as3) {
    do {
        const long ng = 7;
        const long nz = as2->Inner_loops;
        const double ar = 0.053;
        const double br = 0.073;
        for (long j = 1; j < ng; j++) {
            for (long k = 1; k < nz; k++) {
                if (j + 1 >= ng) {
                    as1->Vy[j][k] = 0.0;
                    continue;
                }
                as1->Xtra[36] = as1->Vh[j + 1][k] > as1->Vh[j][k] ? ar : br;
                if (as1->Vf[j][k] < as1->Vf[j][k - 1]) {
                    as1->Xtra[30] = as1->Vh[j][k - 1] > as1->Vh[j + 1][k - 1]
                                        ? as1->Vh[j][k - 1]
                                        : as1->Vh[j + 1][k - 1];
                    as1->Xtra[32] = as1->Vf[j][k - 1];
                } else {
                    as1->Xtra[30] =
                        as1->Vh[j][k] > as1->Vh[j + 1][k] ? as1->Vh[j][k] : as1->Vh[j + 1][k];
                    as1->Xtra[32] = as1->Vf[j][k];
                }
                as1->Vy[j][k] =
                    std::sqrt(as1->Vg[j][k] * as1->Vg[j][k] + as1->Xtra[30] * as1->Xtra[30]) *
                    as1->Xtra[36] / as1->Xtra[32];
                if (k + 1 >= nz) {
                    as1->Vs[j][k] = 0.0;
                    continue;
                }
                if (as1->Vf[j][k] < as1->Vf[j - 1][k]) {
                    as1->Xtra[30] = as1->Vg[j - 1][k] > as1->Vg[j - 1][k + 1]
                                        ? as1->Vg[j - 1][k]
                                        : as1->Vg[j - 1][k + 1];
                    as1->Xtra[32] = as1->Vf[j - 1][k];
                    as1->Xtra[36] = br;
                } else {
                    as1->Xtra[30] =
                        as1->Vg[j][k] > as1->Vg[j][k + 1] ? as1->Vg[j][k] : as1->Vg[j][k + 1];
                    as1->Xtra[32] = as1->Vf[j][k];
                    as1->Xtra[36] = ar;
                }
                as1->Vs[j][k] =
                    std::sqrt(as1->Vh[j][k] * as1->Vh[j][k] + as1->Xtra[30] * as1->Xtra[30]) *
                    as1->Xtra[36] / as1->Xtra[32];
            }
        }
        endloop(as1, as2, as3, 15);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_monte_carlo(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    const long ii = n / 3;
    const long lb = ii + ii;
    as2->K2 = 0;
    as2->K3 = 0;
    do {
        as2->M16 = 1;
        const long i1 = as2->M16;
    label410:
        const long j2 = (n + n) * (as2->M16 - 1) + 1;
        for (long k = 1; k <= n; k++) {
            as2->K2 = as2->K2 + 1;
            const long j4 = j2 + k + k;
            as2->J5 = as1->Zone[j4 - 1];
            double tmp = 0.0;
            if (as2->J5 < n) {
                const double threshold = as2->J5 + lb < n   ? as1->Xtra[36]
                                         : as2->J5 + ii < n ? as1->Xtra[32]
                                                            : as1->Xtra[30];
                tmp = as1->Plan[as2->J5 - 1] - threshold;
            } else if (as2->J5 == n) {
                goto pass_end;
            } else {
                as2->K3 = as2->K3 + 1;
                const long J5 = as2->J5;
                tmp = as1->D[J5 - 1] -
                      (as1->D[J5 - 2] * (as1->Xtra[36] - as1->D[J5 - 3]) *
                           (as1->Xtra[36] - as1->D[J5 - 3]) +
                       (as1->Xtra[32] - as1->D[J5 - 4]) * (as1->Xtra[32] - as1->D[J5 - 4]) +
                       (as1->Xtra[30] - as1->D[J5 - 5]) * (as1->Xtra[30] - as1->D[J5 - 5]));
            }
            const long z = as1->Zone[j4 - 2];
            if (tmp < 0) {
                if (z < 0) {
                    continue;
                }
                if (z == 0) {
                    goto pass_end;
                }
                goto next_block;
            }
            if (tmp == 0) {
                goto pass_end;
            }
            if (z > 0) {
                continue;
            }
            if (z == 0) {
                goto pass_end;
            }
            goto next_block;
        }
        goto pass_end;
    next_block:
        as2->M16 = as2->M16 + 1;
        if (as2->M16 > as1->Zone[0]) {
            as2->M16 = 1;
        }
        if (as2->M16 != i1) {
            goto label410;
        }
    pass_end:
        endloop(as1, as2, as3, 16);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_implicit_conditional(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        long i = n - 1;
        const long j = 0;
        const long ink = -1;
        const double scale = 5.0 / 3.0;
        as1->Xtra[39] = 1.0 / 3.0;
        double e6 = 0.3355048859934854;
        double e3 = 0.0;
        double xnei = 0.0;
        double xnc = 0.0;
    l61:
        e3 = as1->Xtra[39] * as1->Vlr[i] + as1->Vlin[i];
        xnei = as1->Vxne[i];
        as1->Vxnd[i] = e6;
        xnc = scale * e3;
        if (as1->Xtra[39] > xnc || xnei > xnc) {
            goto l60;
        }
        as1->Ve3[i] = e3;
        e6 = e3 + e3 - as1->Xtra[39];
        as1->Vxne[i] = e3 + e3 - xnei;
        as1->Xtra[39] = e6;
        i = i + ink;
        if (i == j) {
            goto l62;
        }
        goto l61;
    l60:
        e6 = as1->Xtra[39] * as1->Vsp[i] + as1->Vstp[i];
        as1->Vxne[i] = e6;
        as1->Xtra[39] = e6;
        as1->Ve3[i] = e6;
        i = i + ink;
        if (i != j) {
            goto l61;
        }
    l62:
        endloop(as1, as2, as3, 17);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_explicit_hydro(Arrays* as1, Parameters* as2, RunParameters* as3) {
    do {
        as1->Xtra[36] = 0.0037;
        as1->Xtra[32] = 0.0041;
        const long kn = 6;
        const long jn = as2->Inner_loops;
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                as1->Za[k][j] = (as1->Zp[k + 1][j - 1] + as1->Zq[k + 1][j - 1] - as1->Zp[k][j - 1] -
                                 as1->Zq[k][j - 1]) *
                                (as1->Zr[k][j] + as1->Zr[k][j - 1]) /
                                (as1->Zm[k][j - 1] + as1->Zm[k + 1][j - 1]);
                as1->Zb[k][j] =
                    (as1->Zp[k][j - 1] + as1->Zq[k][j - 1] - as1->Zp[k][j] - as1->Zq[k][j]) *
                    (as1->Zr[k][j] + as1->Zr[k - 1][j]) / (as1->Zm[k][j] + as1->Zm[k][j - 1]);
            }
        }
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                as1->Zu[k][j] =
                    as1->Zu[k][j] +
                    as1->Xtra[32] * (as1->Za[k][j] * (as1->Zz[k][j] - as1->Zz[k][j + 1]) -
                                     as1->Za[k][j - 1] * (as1->Zz[k][j] - as1->Zz[k][j - 1]) -
                                     as1->Zb[k][j] * (as1->Zz[k][j] - as1->Zz[k - 1][j]) +
                                     as1->Zb[k + 1][j] * (as1->Zz[k][j] - as1->Zz[k + 1][j]));
                as1->Zv[k][j] =
                    as1->Zv[k][j] +
                    as1->Xtra[32] * (as1->Za[k][j] * (as1->Zr[k][j] - as1->Zr[k][j + 1]) -
                                     as1->Za[k][j - 1] * (as1->Zr[k][j] - as1->Zr[k][j - 1]) -
                                     as1->Zb[k][j] * (as1->Zr[k][j] - as1->Zr[k - 1][j]) +
                                     as1->Zb[k + 1][j] * (as1->Zr[k][j] - as1->Zr[k + 1][j]));
            }
        }
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                as1->Zr[k][j] = as1->Zr[k][j] + as1->Xtra[36] * as1->Zu[k][j];
                as1->Zz[k][j] = as1->Zz[k][j] + as1->Xtra[36] * as1->Zv[k][j];
            }
        }
        endloop(as1, as2, as3, 18);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_general_recurrence(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    const long kb5i = 0;
    do {
        for (long k = 0; k < n; k++) {
            as1->B5[k + kb5i] = as1->Sa[k] + as1->Xtra[35] * as1->Sb[k];
            as1->Xtra[35] = as1->B5[k + kb5i] - as1->Xtra[35];
        }
        for (long i = 1; i <= n; i++) {
            const long k = n - i;
            as1->B5[k + kb5i] = as1->Sa[k] + as1->Xtra[35] * as1->Sb[k];
            as1->Xtra[35] = as1->B5[k + kb5i] - as1->Xtra[35];
        }
        endloop(as1, as2, as3, 19);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_discrete_ordinates(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < n; k++) {
            const double di = as1->Y[k] - as1->G[k] / (as1->Xx[k] + as1->Xtra[15]);
            double dn = 0.2;
            if (di != 0.0) {
                dn = as1->Z[k] / di;
                if (as1->Xtra[36] < dn) {
                    dn = as1->Xtra[36];
                }
                if (as1->Xtra[32] > dn) {
                    dn = as1->Xtra[32];
                }
            }
            as1->X[k] = ((as1->W[k] + as1->V[k] * dn) * as1->Xx[k] + as1->U[k]) /
                        (as1->Vx[k] + as1->V[k] * dn);
            as1->Xx[k + 1] = (as1->X[k] - as1->Xx[k]) * dn + as1->Xx[k];
        }
        endloop(as1, as2, as3, 20);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_matrix_product(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long k = 0; k < 25; k++) {
            for (long i = 0; i < 25; i++) {
                for (long j = 0; j < n; j++) {
                    as1->Px[j][i] = as1->Px[j][i] + as1->Vy[k][i] * as1->Cx[j][k];
                }
            }
        }
        endloop(as1, as2, as3, 21);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_planckian(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    as1->Xtra[26] = 20.0;
    as1->U[n - 1] = as1->Xtra[26] * 0.99 * as1->V[n - 1];
    do {
        for (long k = 0; k < n; k++) {
            as1->Y[k] = as1->U[k] / as1->V[k];
            as1->W[k] = as1->X[k] / (std::exp(as1->Y[k]) - 1.0);
        }
        endloop(as1, as2, as3, 22);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_implicit_hydro(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    do {
        for (long j = 1; j <= 5; j++) {
            for (long k = 1; k < n; k++) {
                const double qa = as1->Za[j + 1][k] * as1->Zr[j][k] +
                                  as1->Za[j - 1][k] * as1->Zb[j][k] +
                                  as1->Za[j][k + 1] * as1->Zu[j][k] +
                                  as1->Za[j][k - 1] * as1->Zv[j][k] + as1->Zz[j][k];
                as1->Za[j][k] = as1->Za[j][k] + (qa - as1->Za[j][k]) * 0.175;
            }
        }
        endloop(as1, as2, as3, 23);
    } while (as2->Count < as2->Outer_loops);
}

void kernel_first_minimum(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long n = as2->Inner_loops;
    as1->X[n / 2] = -1.0e10;
    do {
        as2->M24 = 0;
        for (long k = 1; k < n; k++) {
            if (as1->X[k] < as1->X[as2->M24]) {
                as2->M24 = k;
            }
        }
        endloop(as1, as2, as3, 24);
    } while (as2->Count < as2->Outer_loops);
}

void run_kernel(Arrays* as1, Parameters* as2, RunParameters* as3, long which) {
    switch (which) {
        case 1:
            kernel_hydro(as1, as2, as3);
            break;
        case 2:
            kernel_iccg(as1, as2, as3);
            break;
        case 3:
            kernel_inner_product(as1, as2, as3);
            break;
        case 4:
            kernel_banded(as1, as2, as3);
            break;
        case 5:
            kernel_tridiagonal(as1, as2, as3);
            break;
        case 6:
            kernel_recurrence(as1, as2, as3);
            break;
        case 7:
            kernel_equation_of_state(as1, as2, as3);
            break;
        case 8:
            kernel_adi(as1, as2, as3);
            break;
        case 9:
            kernel_integrate_predictors(as1, as2, as3);
            break;
        case 10:
            kernel_difference_predictors(as1, as2, as3);
            break;
        case 11:
            kernel_first_sum(as1, as2, as3);
            break;
        case 12:
            kernel_first_difference(as1, as2, as3);
            break;
        case 13:
            kernel_pic_2d(as1, as2, as3);
            break;
        case 14:
            kernel_pic_1d(as1, as2, as3);
            break;
        case 15:
            kernel_casual(as1, as2, as3);
            break;
        case 16:
            kernel_monte_carlo(as1, as2, as3);
            break;
        case 17:
            kernel_implicit_conditional(as1, as2, as3);
            break;
        case 18:
            kernel_explicit_hydro(as1, as2, as3);
            break;
        case 19:
            kernel_general_recurrence(as1, as2, as3);
            break;
        case 20:
            kernel_discrete_ordinates(as1, as2, as3);
            break;
        case 21:
            kernel_matrix_product(as1, as2, as3);
            break;
        case 22:
            kernel_planckian(as1, as2, as3);
            break;
        case 23:
            kernel_implicit_hydro(as1, as2, as3);
            break;
        case 24:
            kernel_first_minimum(as1, as2, as3);
            break;
        default:
            break;
    }
}

void kernels(Arrays* as1, Parameters* as2, RunParameters* as3,
             tb_core_progress_callback_handler_t* callback) {
    for (long k = 0; k < 25; k++) {
        as2->Sumcheck[as2->Section][k] = 0.0;
    }
    for (long which = 1; which <= 24; which++) {
        parameters(as1, as2, which, callback);
        run_kernel(as1, as2, as3, which);
    }
}

// ---- Driver ----

// Outer_loops times factor, or Outer_loops unchanged when the product would not fit: a compiler
// that folds the bookkeeping loop makes every overhead round instant, and 19 tenfold rounds
// would overflow.
long grown_outer_loops(long outer_loops, long factor) {
    if (outer_loops > LONG_MAX / factor) {
        return outer_loops;
    }
    return outer_loops * factor;
}

// The cost of one bookkeeping call; never negative or non-finite, so it cannot inflate a
// kernel's net time or poison it with NaN.
double per_call_overhead(double round_seconds, long calls) {
    const double per_call = round_seconds / (double)calls;
    if (!(per_call >= 0.0) || !std::isfinite(per_call)) {
        return 0.0;
    }
    return per_call;
}

// Batches that fill the requested time, from the sizing estimate: at least one (a negative or NaN
// estimate would leave Count2 never equal to Extra_loops, an endless kernel), and at most as many
// as keep Outer_loops x Extra_loops inside a signed 64-bit counter. The estimate is range-checked
// before its conversion, which would otherwise be undefined for huge values.
long batch_count(double estimate, long outer_loops) {
    const long most = LONG_MAX / (outer_loops > 1 ? outer_loops : 1);
    if (!(estimate >= 0.0)) {
        return 1;
    }
    if (estimate >= (double)(most - 1)) {
        return most;
    }
    return (long)estimate + 1;
}

// Seconds of Outer_loops bare bookkeeping calls.
double overhead_round(Arrays* as1, Parameters* as2, RunParameters* as3) {
    as2->Secs = thread_clock();
    as2->Count = 0;
    as2->Count2 = 0;
    while (as2->Count < as2->Outer_loops) {
        endloop(as1, as2, as3, 0);
    }
    return thread_clock() - as2->Secs;
}

// Extra timings of the final round. The rounds end at the first one longer than 0.2 s; when the
// thread was descheduled during a short early round, that round's length is the interruption, not
// the calls, and a per-call cost inflated a thousandfold would be subtracted from every kernel
// (driving calibration into endless doubling). The fastest of these timings is the calls' cost.
const int OVERHEAD_REPEATS = 2;

void measure_overhead(Arrays* as1, Parameters* as2, RunParameters* as3) {
    as2->Pass = -20;
    as2->Extra_loops[0][0] = 1;
    as2->Outer_loops = 1000;
    as2->Section = 0;
    do {
        as2->Pass = as2->Pass + 1;
        as2->Loopohead = overhead_round(as1, as2, as3);
        if (as2->Loopohead > 0.2) {
            as2->Pass = 0;
        }
        if (as2->Pass < 0) {
            const long factor = as2->Loopohead < as3->RunSecs / 50 ? 10 : 2;
            as2->Outer_loops = grown_outer_loops(as2->Outer_loops, factor);
        }
    } while (as2->Pass < 0);
    for (int repeat = 0; repeat < OVERHEAD_REPEATS; repeat++) {
        const double seconds = overhead_round(as1, as2, as3);
        if (seconds < as2->Loopohead) {
            as2->Loopohead = seconds;
        }
    }
    as2->Loopohead = per_call_overhead(as2->Loopohead, as2->Outer_loops);
}

// Doubles Loop_mult (and the batches of every too-short kernel) until every kernel of a pass
// takes at least a millisecond, or 20 passes are done.
void calibrate_section(Arrays* as1, Parameters* as2, RunParameters* as3) {
    const long S = as2->Section;
    do {
        as2->Pass = as2->Pass + 1;
        as2->Loop_mult = as2->Loop_mult * 2;
        as2->Count2 = 0;
        for (long k = 1; k <= 24; k++) {
            as2->LoopTime[S][k] = 0.0;
        }
        const double start = thread_clock();
        kernels(as1, as2, as3, nullptr);
        const double pass_time = thread_clock() - start;
        double least = 1.0;
        for (long k = 1; k <= 24; k++) {
            if (as2->LoopTime[S][k] < 0.001) {
                least = 0.0;
                as2->LoopTime[S][k] = 0.0008;
                as2->Extra_loops[S][k] = as2->Extra_loops[S][k] * 2;
            }
        }
        if (least > 0) {
            as2->Pass = 0;
        } else if (pass_time < as3->RunSecs / 5) {
            as2->Loop_mult = as2->Loop_mult * 2;
        }
    } while (as2->Pass < 0);
}

void run_section(Arrays* as1, Parameters* as2, RunParameters* as3,
                 tb_core_progress_callback_handler_t* handler) {
    const long mul[3] = {1, 2, 8};
    const long S = as2->Section;
    const long loop_passes = mul[S] * 200;
    as2->Pass = -20;
    as2->Loop_mult = mul[S] * 2;
    for (long k = 1; k <= 24; k++) {
        as2->Extra_loops[S][k] = 1;
    }
    calibrate_section(as1, as2, as3);
    const double lmult = (double)as2->Loop_mult / (double)loop_passes;
    for (long k = 1; k <= 24; k++) {
        const double estimate =
            as3->RunSecs / as2->LoopTime[S][k] * (double)as2->Extra_loops[S][k] * lmult;
        as2->Extra_loops[S][k] = batch_count(estimate, lpass[S][k] * loop_passes);
        as2->LoopTime[S][k] = 0.0;
    }
    as2->Loop_mult = loop_passes;
    as2->Count2 = 0;
    kernels(as1, as2, as3, handler);
}

// The whole life of an engine thread on its three records; with any record missing it leaves the
// speeds as they are.
void run_engine(tb_core_args_t* benchmark_args, Arrays* as1, Parameters* as2, RunParameters* as3) {
    if (benchmark_args == nullptr || as1 == nullptr || as2 == nullptr || as3 == nullptr) {
        return;
    }
    as3->RunSecs = benchmark_args->execution_time;
    as3->Reliability = 0;
    measure_overhead(as1, as2, as3);
    for (as2->Section = 0; as2->Section < 3; as2->Section++) {
        run_section(as1, as2, as3, &benchmark_args->callback_handler);
    }
    for (long k = 1; k <= 24; k++) {
        as2->LoopSpeed[0][k] =
            (as2->LoopSpeed[0][k] + as2->LoopSpeed[1][k] + as2->LoopSpeed[2][k]) / 3.0;
    }
    for (long k = 1; k <= 24; k++) {
        benchmark_args->results.kernels[k - 1] = as2->LoopSpeed[0][k];
    }
}

} // namespace

#ifdef TB_CORE_TEST_NAMESPACE
using namespace TB_CORE_TEST_NAMESPACE;
#endif

extern "C" void* TB_CORE_ENTRY(void* benchmark_args_as_void) {
    tb_core_args_t* benchmark_args = static_cast<tb_core_args_t*>(benchmark_args_as_void);
    Arrays* as1 = static_cast<Arrays*>(calloc(1, sizeof(Arrays)));
    Parameters* as2 = static_cast<Parameters*>(calloc(1, sizeof(Parameters)));
    RunParameters* as3 = static_cast<RunParameters*>(calloc(1, sizeof(RunParameters)));
    run_engine(benchmark_args, as1, as2, as3);
    free(as3);
    free(as2);
    free(as1);
    return nullptr;
}
