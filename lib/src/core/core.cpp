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

const long LOOP_LENGTHS[3][25] = {
    {0,  1001, 101, 1001, 1001, 1001, 64,  995,  100, 101, 101, 1001, 1000,
     64, 1001, 101, 75,   101,  100,  101, 1000, 101, 101, 100, 1001},
    {0,  101, 101, 101, 101, 101, 32,  101, 100, 101, 101, 101, 100,
     32, 101, 101, 40,  101, 100, 101, 100, 50,  101, 100, 101},
    {0, 27, 15, 27, 27, 27, 8,  21, 14, 15, 15, 27, 26,
     8, 27, 15, 15, 15, 14, 15, 26, 20, 15, 14, 27},
};

const long BASE_REPETITIONS[3][25] = {
    {0, 7, 67, 9, 14, 10, 3, 4, 10, 36, 34, 11, 12, 36, 2, 1, 25, 35, 2, 39, 1, 1, 11, 8, 5},
    {0, 40, 40, 53, 70, 55, 7, 22, 6, 21, 19, 64, 68, 41, 10, 1, 27, 20, 1, 23, 8, 1, 7, 5, 31},
    {0, 28, 46, 37, 38, 40, 21, 20, 9, 26, 25, 46, 48, 31, 8, 1, 14, 26, 2, 28, 7, 1, 8, 7, 23},
};

const double FLOPS_PER_ITERATION[25] = {0, 5,  4,  2,  2, 2,  2, 16, 36, 17, 9,  1, 1,
                                        7, 11, 33, 10, 9, 44, 6, 26, 2,  17, 11, 1};

// ---- Data generator and initialisation ----

// The data generator: a recurrence whose values lie near 0.1. In the unoptimised build every
// operation of a draw is rounded on its own; the optimised build may fuse the multiply-add, so its
// data differ in the last digits.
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

// Ix[0] to Ix[1000]: pseudo-random indices 1 to 1000 from a multiplicative congruential generator
// (multiplier 16807, modulus 2^31 - 1) seeded per section. Every value is a whole number below
// 2^53, exact in double, so both builds get the same list.
void fill_random_indices(Workspace* work, LoopState* loop) {
    const long nn = 1001;
    const long inset = 1;
    const double span = 1000.0;
    const double spin = 16807.0;
    const double per = 2147483647.0;
    const long seed[3] = {256, 12491249, 1499352848};
    double dkk = (double)seed[loop->section];
    for (long i = 0; i < nn; i++) {
        double dp = dkk * spin;
        dkk = dp - (double)(long)(dp / per) * per;
        double dq = dkk * span;
        work->Ix[i] = (long)(dq / per) + inset;
    }
}

// The one-dimensional arrays from a fresh sequence, interleaved by index: element k of each array
// that has one, before element k + 1 of any.
void fill_vectors(Workspace* work, Generator* gen) {
    reset(gen);
    for (long k = 0; k < 2048; k++) {
        if (k <= 100) {
            double* const row[] = {work->Du1,  work->Du2,  work->Du3, work->Vsp, work->Vstp,
                                   work->Vxne, work->Vxnd, work->Ve3, work->Vlr, work->Vlin,
                                   work->B5,   work->Sa,   work->Sb};
            for (double* array : row) {
                array[k] = draw(gen);
            }
        }
        if (k <= 299) {
            work->Plan[k] = draw(gen);
            work->D[k] = draw(gen);
        }
        if (k <= 1000) {
            double* const row[] = {work->U,   work->V,   work->W,  work->X,  work->Y,   work->G,
                                   work->Grd, work->Dex, work->Xi, work->Ex, work->Ex1, work->Dex1,
                                   work->Vx,  work->Xx,  work->Rx, work->Z};
            for (double* array : row) {
                array[k] = draw(gen);
            }
        }
        work->Rh[k] = draw(gen);
    }
}

// The matrices: P from a fresh sequence (the ramp of fill_fixed overwrites it later), then the
// others continuing it.
void fill_matrices(Workspace* work, Generator* gen) {
    reset(gen);
    for (long i = 0; i < 512; i++) {
        for (long j = 0; j < 4; j++) {
            work->P[i][j] = draw(gen);
        }
    }
    for (long i = 0; i <= 100; i++) {
        for (long j = 0; j <= 24; j++) {
            work->Px[i][j] = draw(gen);
            work->Cx[i][j] = draw(gen);
            work->Vy[j][i] = draw(gen);
        }
        for (long j = 0; j <= 6; j++) {
            double(*const planes[])[101] = {work->Vh, work->Vf, work->Vg, work->Vs, work->Za,
                                            work->Zp, work->Zq, work->Zr, work->Zm, work->Zb,
                                            work->Zu, work->Zv, work->Zz};
            for (double(*plane)[101] : planes) {
                plane[j][i] = draw(gen);
            }
        }
        for (long j = 0; j <= 1; j++) {
            for (long k = 0; k <= 4; k++) {
                work->U1[j][i][k] = draw(gen);
                work->U2[j][i][k] = draw(gen);
                work->U3[j][i][k] = draw(gen);
            }
        }
    }
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            work->B[j][i] = draw(gen);
            work->C[j][i] = draw(gen);
            work->H[j][i] = draw(gen);
        }
    }
}

// The values that replace or follow the draws: the ramp of P, the unit steps E and F, the random
// indices with the cell numbers made from them, and the monotone table D.
void fill_fixed(Workspace* work, LoopState* loop) {
    double ds = 1.0;
    const double dw = 0.5;
    for (long l = 0; l < 4; l++) {
        for (long i = 0; i < 512; i++) {
            work->P[i][l] = ds;
            ds = ds + dw;
        }
    }
    for (long i = 0; i < 96; i++) {
        work->E[i] = 1;
        work->F[i] = 1;
    }
    fill_random_indices(work, loop);
    for (long i = 0; i <= 1000; i++) {
        work->Dex[i] = work->Dex[i] * (-100.0);
        work->Grd[i] = (double)work->Ix[i];
    }
    work->Xtra[27] = 0.001;
    work->D[0] = 1.01980486428764;
    for (long l = 1; l < 300; l++) {
        work->D[l] = work->D[l - 1] + 0.0001 / work->D[l - 1];
    }
}

// Kernel 16's zone table, four copies of the pattern for k = 1 to kernel16_length.
void fill_zone_pattern(Workspace* work, LoopState* loop) {
    const long nn = loop->kernel16_length;
    const double rr = work->D[nn - 1];
    long m = 0;
    for (long l = 1; l <= 2; l++) {
        m = 2 * nn * (l - 1);
        for (long j = 1; j <= 2; j++) {
            for (long k = 1; k <= nn; k++) {
                m = m + 1;
                work->Plan[m - 1] = (((double)k + 1.0) / (double)k) * rr;
                work->Zone[m - 1] = 2 * k;
            }
        }
    }
    work->Zone[2 * nn] = nn;
}

// The adjustments of single kernels: kernel 16's thresholds and counters, kernel 22's last
// exponent, kernel 24's minimum in the middle.
void adjust_for_kernel(Workspace* work, LoopState* loop, long which) {
    const long n = loop->loop_length;
    if (which == 16) {
        work->Xtra[30] = work->D[n - 1];
        work->Xtra[32] = work->D[n - 2];
        work->Xtra[36] = work->D[n - 3];
        loop->K2 = 0;
        loop->K3 = 0;
    }
    work->Xtra[26] = 20.0;
    if (which == 22) {
        work->U[n - 1] = (work->Xtra[26] * 0.99) * work->V[n - 1];
    }
    if (which == 24) {
        work->X[n / 2] = -1.0e10;
    }
}

// Pristine copies of what kernels change, taken after the adjustments so a restore puts those
// back too.
void take_copies(Workspace* work) {
    for (long i = 0; i <= 1000; i++) {
        work->X0[i] = work->X[i];
        work->W0[i] = work->W[i];
    }
    for (long i = 0; i < 101; i++) {
        for (long j = 0; j < 25; j++) {
            work->Px0[i][j] = work->Px[i][j];
        }
    }
    for (long i = 0; i < 512; i++) {
        for (long j = 0; j < 4; j++) {
            work->P0[i][j] = work->P[i][j];
        }
    }
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            work->H0[i][j] = work->H[i][j];
        }
    }
    for (long i = 0; i < 2048; i++) {
        work->Rh0[i] = work->Rh[i];
    }
    for (long i = 0; i < 101; i++) {
        work->Vxne0[i] = work->Vxne[i];
    }
    for (long j = 0; j < 7; j++) {
        for (long i = 0; i < 101; i++) {
            work->Zr0[j][i] = work->Zr[j][i];
            work->Zu0[j][i] = work->Zu[j][i];
            work->Zv0[j][i] = work->Zv[j][i];
            work->Zz0[j][i] = work->Zz[j][i];
            work->Za0[j][i] = work->Za[j][i];
        }
    }
    work->Xtra35_0 = work->Xtra[35];
    work->Xx0 = work->Xx[0];
}

// Refills the whole workspace for kernel `which` of the current section, so each kernel starts
// from the same data whatever ran before. The draws are consumed in a fixed order.
void fill_workspace(Workspace* work, LoopState* loop, long which) {
    Generator gen;
    fill_vectors(work, &gen);
    fill_matrices(work, &gen);
    reset(&gen); // the kernels' coefficients from a fresh sequence; Xtra[0] stays unused
    for (long k = 1; k < 40; k++) {
        work->Xtra[k] = draw(&gen);
    }
    fill_fixed(work, loop);
    fill_zone_pattern(work, loop);
    adjust_for_kernel(work, loop, which);
    take_copies(work);
}

// ---- Preparing a kernel: loop parameters, progress and the start of its clock ----

void report_progress(tb_core_progress_callback_handler_t* callback, int current_kernel,
                     int current_run) {
    if (callback != nullptr && callback->callback != nullptr) {
        (void)callback->callback(callback->data, current_kernel, current_run);
    }
}

long prepare_kernel(Workspace* work, LoopState* loop, long which,
                    tb_core_progress_callback_handler_t* callback) {
    const long section = loop->section;
    loop->loop_length = LOOP_LENGTHS[section][which];
    loop->kernel16_length = LOOP_LENGTHS[section][16];
    loop->flops_per_iteration = FLOPS_PER_ITERATION[which];
    loop->repetitions_per_batch = BASE_REPETITIONS[section][which] * loop->repetition_multiplier;
    loop->repetitions_done = 0;
    report_progress(callback, (int)which, (int)section);
    fill_workspace(work, loop, which);
    // No batch done: the kernel's timed interval starts here, after the report and the refill.
    if (loop->batches_done == 0) {
        loop->interval_start = thread_clock();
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

// Checksum of the kernel's data after its last batch; returns the inner iterations that one
// repetition counts (kernel 16 sets the operations of its batch directly and returns 0).
long checksum(Workspace* work, LoopState* loop, long which, double* batch_flops) {
    const long section = loop->section;
    const long n = loop->loop_length;
    double* sum = &loop->checksums[section][which];
    switch (which) {
        case 1:
        case 7:
            *sum = weighted_sum(*sum, work->X, 0, n - 1, 1);
            return n;
        case 2:
            *sum = weighted_sum(*sum, work->X, 0, 2 * n - 1, 1);
            return n - 4;
        case 3:
            *sum = work->Xtra[28];
            return n;
        case 4:
            *sum = weighted_sum(*sum, work->V, 0, 2, 1);
            return ((n - 5) / 5 + 1) * 3;
        case 5:
        case 11:
            *sum = weighted_sum(*sum, work->X, 1, n - 1, 0);
            return n - 1;
        case 6:
            *sum = weighted_sum(*sum, work->W, 0, n - 1, 1);
            return n * ((n - 1) / 2);
        case 8:
            for (long i = 0; i < 2; i++) {
                for (long j = 0; j < 101; j++) {
                    for (long l = 0; l < 5; l++) {
                        const long m = 505 * i + 5 * j + l + 1;
                        if (m <= 10 * n) {
                            *sum = *sum + work->U1[i][j][l] * (double)m;
                            *sum = *sum + work->U2[i][j][l] * (double)m;
                            *sum = *sum + work->U3[i][j][l] * (double)m;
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
                        *sum = *sum + work->Px[i][j] * (double)m;
                    }
                }
            }
            return n;
        case 12:
            *sum = weighted_sum(*sum, work->X, 0, n - 2, 1);
            return n;
        case 13:
            for (long i = 0; i < 2 * n; i++) {
                for (long j = 0; j < 4; j++) {
                    *sum = *sum + work->P[i][j] * (double)(4 * i + j + 1);
                }
            }
            for (long i = 0; i < 8 * n / 64; i++) {
                for (long j = 0; j < 64; j++) {
                    const long m = 64 * i + j + 1;
                    if (m <= 8 * n) {
                        *sum = *sum + work->H[i][j] * (double)m;
                    }
                }
            }
            return n;
        case 14:
            for (long i = 0; i < n; i++) {
                *sum = *sum + (work->Xx[i] + work->Vx[i]) * (double)(i + 1);
            }
            for (long i = 0; i < 67; i++) {
                *sum = *sum + work->Rh[i] * (double)(i + 1);
            }
            return n;
        case 15:
            *sum = plane_sum(work->Vs, work->Vy, n);
            return 5 * n - 5;
        case 16:
            *sum = (double)(loop->K2 + loop->K3 + loop->J5 + loop->M16);
            *batch_flops = (double)(2 * loop->K2 + 10 * loop->K3);
            return 0;
        case 17:
            *sum = work->Xtra[39];
            for (long i = 0; i < n; i++) {
                *sum = *sum + (work->Vxne[i] + work->Vxnd[i]) * (double)(i + 1);
            }
            return n;
        case 18:
            *sum = plane_sum(work->Zz, work->Zr, n);
            return 5 * n - 5;
        case 19:
            *sum = weighted_sum(work->Xtra[35], work->B5, 0, n - 1, 1);
            return n;
        case 20:
            *sum = weighted_sum(*sum, work->Xx, 1, n, 0);
            return n;
        case 21:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 25; j++) {
                    *sum = *sum + work->Px[i][j] * (double)(25 * i + j + 1);
                }
            }
            return 625 * n;
        case 22:
            *sum = weighted_sum(*sum, work->W, 0, n - 1, 1);
            return n;
        case 23:
            *sum = plane_sum(work->Za, nullptr, n);
            return 5 * n - 5;
        case 24:
            *sum = (double)loop->M24;
            return n - 1;
        default:
            return 0;
    }
}

// Puts back what kernel `which` changed, so the next batch starts from the same data.
void restore(Workspace* work, LoopState* loop, long which) {
    const long n = loop->loop_length;
    switch (which) {
        case 2:
        case 5:
            for (long i = 0; i < n; i++) {
                work->X[i] = work->X0[i];
            }
            break;
        case 4:
            // The three elements that kernel 4 rewrites, so every batch does the same work.
            work->X[5] = work->X0[5];
            work->X[405] = work->X0[405];
            work->X[805] = work->X0[805];
            break;
        case 6:
            for (long i = 0; i < n; i++) {
                work->W[i] = work->W0[i];
            }
            break;
        case 10:
            for (long i = 0; i < n; i++) {
                for (long j = 4; j <= 12; j++) {
                    work->Px[i][j] = work->Px0[i][j];
                }
            }
            break;
        case 13:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 4; j++) {
                    work->P[i][j] = work->P0[i][j];
                }
            }
            for (long i = 0; i < 64; i++) {
                for (long j = 0; j < 64; j++) {
                    work->H[i][j] = work->H0[i][j];
                }
            }
            break;
        case 14:
            for (long i = 0; i < n; i++) {
                work->Rh[work->Ir[i] - 1] = work->Rh0[work->Ir[i] - 1];
                work->Rh[work->Ir[i]] = work->Rh0[work->Ir[i]];
            }
            break;
        case 17:
            for (long i = 0; i < n; i++) {
                work->Vxne[i] = work->Vxne0[i];
            }
            break;
        case 18:
            for (long j = 1; j <= 5; j++) {
                for (long i = 1; i < n; i++) {
                    work->Zr[j][i] = work->Zr0[j][i];
                    work->Zu[j][i] = work->Zu0[j][i];
                    work->Zv[j][i] = work->Zv0[j][i];
                    work->Zz[j][i] = work->Zz0[j][i];
                }
            }
            break;
        case 21:
            for (long i = 0; i < n; i++) {
                for (long j = 0; j < 25; j++) {
                    work->Px[i][j] = work->Px0[i][j];
                }
            }
            break;
        case 23:
            for (long j = 1; j <= 5; j++) {
                for (long i = 1; i < n; i++) {
                    work->Za[j][i] = work->Za0[j][i];
                }
            }
            break;
        default:
            break;
    }
}

// Ends the kernel's measurement: checksum, net time, counted operations and speed.
void finish_measurement(Workspace* work, LoopState* loop, long which) {
    const double flops_per_mflop = 1000000.0;
    const long section = loop->section;
    double batch_flops = 0.0;
    loop->checksums[section][which] = 0;
    if (which != 0) {
        const long iterations = checksum(work, loop, which, &batch_flops);
        if (which != 16) {
            batch_flops =
                loop->flops_per_iteration * (double)(iterations * loop->repetitions_per_batch);
        }
    }
    loop->batches_done = 0;
    loop->net_seconds[section][which] = thread_clock() - loop->interval_start;
    loop->net_seconds[section][which] =
        loop->net_seconds[section][which] -
        (double)(loop->repetitions_per_batch * loop->batches[section][which]) * loop->call_overhead;
    loop->flops[section][which] = (double)loop->batches[section][which] * batch_flops;
    loop->mflops[section][which] =
        (loop->flops[section][which] / flops_per_mflop) / loop->net_seconds[section][which];
}

// A completed batch: finishes the kernel's measurement after its last batch, else restores the
// data for the next one. Kept out of end_repetition so that the per-repetition part stays a
// counter update and a comparison that the optimised build inlines into every repetition loop.
void end_batch(Workspace* work, LoopState* loop, long which) {
    loop->batches_done = loop->batches_done + 1;
    const bool last_batch = loop->batches_done == loop->batches[loop->section][which];
    if (last_batch) {
        finish_measurement(work, loop, which);
    } else {
        loop->repetitions_done = 0;
        restore(work, loop, which);
        loop->K2 = 0;
        loop->K3 = 0;
        work->Xtra[35] = work->Xtra35_0;
        work->Xx[0] = work->Xx0;
    }
}

long end_repetition(Workspace* work, LoopState* loop, long which) {
    loop->repetitions_done = loop->repetitions_done + 1;
    if (loop->repetitions_done < loop->repetitions_per_batch) {
        return 0;
    }
    end_batch(work, loop, which);
    return 0;
}

// ---- Kernels 1 to 12 ----
// Each repeats its body until end_repetition leaves repetitions_done at repetitions_per_batch,
// which happens after the last batch; the body always runs at least once.

void kernel_hydro(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < n; k++) {
            work->X[k] = work->Xtra[28] + work->Y[k] * (work->Xtra[30] * work->Z[k + 10] +
                                                        work->Xtra[36] * work->Z[k + 11]);
        }
        end_repetition(work, loop, 1);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_iccg(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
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
                work->X[i] =
                    work->X[k] - work->V[k] * work->X[k - 1] - work->V[k + 1] * work->X[k + 1];
            }
        } while (ii > 0);
        end_repetition(work, loop, 2);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_inner_product(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        work->Xtra[28] = 0.0;
        for (long k = 0; k < n; k++) {
            work->Xtra[28] = work->Xtra[28] + work->Z[k] * work->X[k];
        }
        end_repetition(work, loop, 3);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_banded(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    const long m = 400;
    do {
        for (long k = 6; k <= 1000; k = k + m) {
            long lw = k - 6;
            double temp = work->X[k - 1];
            for (long j = 4; j < n; j = j + 5) {
                temp = temp - work->X[lw] * work->Y[j];
                lw = lw + 1;
            }
            work->X[k - 1] = work->Y[4] * temp;
        }
        end_repetition(work, loop, 4);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_tridiagonal(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long i = 1; i < n; i++) {
            work->X[i] = work->Z[i] * (work->Y[i] - work->X[i - 1]);
        }
        end_repetition(work, loop, 5);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_recurrence(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long i = 1; i < n; i++) {
            work->W[i] = 0.01;
            for (long k = 0; k < i; k++) {
                work->W[i] = work->W[i] + work->B[k][i] * work->W[i - k - 1];
            }
        }
        end_repetition(work, loop, 6);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_equation_of_state(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < n; k++) {
            work->X[k] =
                work->U[k] + work->Xtra[30] * (work->Z[k] + work->Xtra[30] * work->Y[k]) +
                work->Xtra[36] *
                    (work->U[k + 3] +
                     work->Xtra[30] * (work->U[k + 2] + work->Xtra[30] * work->U[k + 1]) +
                     work->Xtra[36] *
                         (work->U[k + 6] +
                          work->Xtra[28] * (work->U[k + 5] + work->Xtra[28] * work->U[k + 4])));
        }
        end_repetition(work, loop, 7);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_adi(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    const long nl1 = 0;
    const long nl2 = 1;
    do {
        for (long kx = 1; kx <= 2; kx++) {
            for (long ky = 1; ky < n; ky++) {
                work->Du1[ky] = work->U1[nl1][ky + 1][kx] - work->U1[nl1][ky - 1][kx];
                work->Du2[ky] = work->U2[nl1][ky + 1][kx] - work->U2[nl1][ky - 1][kx];
                work->Du3[ky] = work->U3[nl1][ky + 1][kx] - work->U3[nl1][ky - 1][kx];
                work->U1[nl2][ky][kx] =
                    work->U1[nl1][ky][kx] + work->Xtra[1] * work->Du1[ky] +
                    work->Xtra[2] * work->Du2[ky] + work->Xtra[3] * work->Du3[ky] +
                    work->Xtra[34] * (work->U1[nl1][ky][kx + 1] -
                                      (work->U1[nl1][ky][kx] + work->U1[nl1][ky][kx]) +
                                      work->U1[nl1][ky][kx - 1]);
                work->U2[nl2][ky][kx] =
                    work->U2[nl1][ky][kx] + work->Xtra[4] * work->Du1[ky] +
                    work->Xtra[5] * work->Du2[ky] + work->Xtra[6] * work->Du3[ky] +
                    work->Xtra[34] * (work->U2[nl1][ky][kx + 1] -
                                      (work->U2[nl1][ky][kx] + work->U2[nl1][ky][kx]) +
                                      work->U2[nl1][ky][kx - 1]);
                work->U3[nl2][ky][kx] =
                    work->U3[nl1][ky][kx] + work->Xtra[7] * work->Du1[ky] +
                    work->Xtra[8] * work->Du2[ky] + work->Xtra[9] * work->Du3[ky] +
                    work->Xtra[34] * (work->U3[nl1][ky][kx + 1] -
                                      (work->U3[nl1][ky][kx] + work->U3[nl1][ky][kx]) +
                                      work->U3[nl1][ky][kx - 1]);
            }
        }
        end_repetition(work, loop, 8);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_integrate_predictors(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long i = 0; i < n; i++) {
            work->Px[i][0] = work->Xtra[22] * work->Px[i][12] + work->Xtra[21] * work->Px[i][11] +
                             work->Xtra[20] * work->Px[i][10] + work->Xtra[19] * work->Px[i][9] +
                             work->Xtra[18] * work->Px[i][8] + work->Xtra[17] * work->Px[i][7] +
                             work->Xtra[16] * work->Px[i][6] +
                             work->Xtra[12] * (work->Px[i][4] + work->Px[i][5]) + work->Px[i][2];
        }
        end_repetition(work, loop, 9);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_difference_predictors(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long i = 0; i < n; i++) {
            double ar = work->Cx[i][4];
            double br = ar - work->Px[i][4];
            work->Px[i][4] = ar;
            double cr = br - work->Px[i][5];
            work->Px[i][5] = br;
            ar = cr - work->Px[i][6];
            work->Px[i][6] = cr;
            br = ar - work->Px[i][7];
            work->Px[i][7] = ar;
            cr = br - work->Px[i][8];
            work->Px[i][8] = br;
            ar = cr - work->Px[i][9];
            work->Px[i][9] = cr;
            br = ar - work->Px[i][10];
            work->Px[i][10] = ar;
            cr = br - work->Px[i][11];
            work->Px[i][11] = br;
            work->Px[i][13] = cr - work->Px[i][12];
            work->Px[i][12] = cr;
        }
        end_repetition(work, loop, 10);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_first_sum(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        work->X[0] = work->Y[0];
        for (long k = 1; k < n; k++) {
            work->X[k] = work->X[k - 1] + work->Y[k];
        }
        end_repetition(work, loop, 11);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_first_difference(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < n; k++) {
            work->X[k] = work->Y[k + 1] - work->Y[k];
        }
        end_repetition(work, loop, 12);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

// ---- Kernels 13 to 24 ----

void kernel_pic_2d(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long ip = 0; ip < n; ip++) {
            long i1 = (long)work->P[ip][0];
            long j1 = (long)work->P[ip][1];
            i1 = i1 & 63;
            j1 = j1 & 63;
            work->P[ip][2] = work->P[ip][2] + work->B[j1][i1];
            work->P[ip][3] = work->P[ip][3] + work->C[j1][i1];
            work->P[ip][0] = work->P[ip][0] + work->P[ip][2];
            work->P[ip][1] = work->P[ip][1] + work->P[ip][3];
            long i2 = (long)work->P[ip][0];
            long j2 = (long)work->P[ip][1];
            i2 = (i2 & 63) - 1;
            j2 = (j2 & 63) - 1;
            work->P[ip][0] = work->P[ip][0] + work->Y[i2 + 32];
            work->P[ip][1] = work->P[ip][1] + work->Z[j2 + 32];
            i2 = i2 + work->E[i2 + 32];
            j2 = j2 + work->F[j2 + 32];
            work->H[j2][i2] = work->H[j2][i2] + 1.0;
        }
        end_repetition(work, loop, 13);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_pic_1d(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < n; k++) {
            work->Vx[k] = 0.0;
            work->Xx[k] = 0.0;
            work->Ix[k] = (long)work->Grd[k];
            work->Xi[k] = (double)work->Ix[k];
            work->Ex1[k] = work->Ex[work->Ix[k] - 1];
            work->Dex1[k] = work->Dex[work->Ix[k] - 1];
        }
        for (long k = 0; k < n; k++) {
            work->Vx[k] = work->Vx[k] + work->Ex1[k] + (work->Xx[k] - work->Xi[k]) * work->Dex1[k];
            work->Xx[k] = work->Xx[k] + work->Vx[k] + work->Xtra[27];
            work->Ir[k] = (long)work->Xx[k];
            work->Rx[k] = work->Xx[k] - (double)work->Ir[k];
            work->Ir[k] = (work->Ir[k] & 2047) + 1;
            work->Xx[k] = work->Rx[k] + (double)work->Ir[k];
        }
        for (long k = 0; k < n; k++) {
            work->Rh[work->Ir[k] - 1] = work->Rh[work->Ir[k] - 1] + (1.0 - work->Rx[k]);
            work->Rh[work->Ir[k]] = work->Rh[work->Ir[k]] + work->Rx[k];
        }
        end_repetition(work, loop, 14);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_casual(Workspace* work, LoopState* loop) {
    do {
        const long ng = 7;
        const long nz = loop->loop_length;
        const double ar = 0.053;
        const double br = 0.073;
        for (long j = 1; j < ng; j++) {
            for (long k = 1; k < nz; k++) {
                if (j + 1 >= ng) {
                    work->Vy[j][k] = 0.0;
                    continue;
                }
                work->Xtra[36] = work->Vh[j + 1][k] > work->Vh[j][k] ? ar : br;
                if (work->Vf[j][k] < work->Vf[j][k - 1]) {
                    work->Xtra[30] = work->Vh[j][k - 1] > work->Vh[j + 1][k - 1]
                                         ? work->Vh[j][k - 1]
                                         : work->Vh[j + 1][k - 1];
                    work->Xtra[32] = work->Vf[j][k - 1];
                } else {
                    work->Xtra[30] =
                        work->Vh[j][k] > work->Vh[j + 1][k] ? work->Vh[j][k] : work->Vh[j + 1][k];
                    work->Xtra[32] = work->Vf[j][k];
                }
                work->Vy[j][k] =
                    std::sqrt(work->Vg[j][k] * work->Vg[j][k] + work->Xtra[30] * work->Xtra[30]) *
                    work->Xtra[36] / work->Xtra[32];
                if (k + 1 >= nz) {
                    work->Vs[j][k] = 0.0;
                    continue;
                }
                if (work->Vf[j][k] < work->Vf[j - 1][k]) {
                    work->Xtra[30] = work->Vg[j - 1][k] > work->Vg[j - 1][k + 1]
                                         ? work->Vg[j - 1][k]
                                         : work->Vg[j - 1][k + 1];
                    work->Xtra[32] = work->Vf[j - 1][k];
                    work->Xtra[36] = br;
                } else {
                    work->Xtra[30] =
                        work->Vg[j][k] > work->Vg[j][k + 1] ? work->Vg[j][k] : work->Vg[j][k + 1];
                    work->Xtra[32] = work->Vf[j][k];
                    work->Xtra[36] = ar;
                }
                work->Vs[j][k] =
                    std::sqrt(work->Vh[j][k] * work->Vh[j][k] + work->Xtra[30] * work->Xtra[30]) *
                    work->Xtra[36] / work->Xtra[32];
            }
        }
        end_repetition(work, loop, 15);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_monte_carlo(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    const long ii = n / 3;
    const long lb = ii + ii;
    loop->K2 = 0;
    loop->K3 = 0;
    do {
        loop->M16 = 1;
        const long i1 = loop->M16;
    label410:
        const long j2 = (n + n) * (loop->M16 - 1) + 1;
        for (long k = 1; k <= n; k++) {
            loop->K2 = loop->K2 + 1;
            const long j4 = j2 + k + k;
            loop->J5 = work->Zone[j4 - 1];
            double tmp = 0.0;
            if (loop->J5 < n) {
                const double threshold = loop->J5 + lb < n   ? work->Xtra[36]
                                         : loop->J5 + ii < n ? work->Xtra[32]
                                                             : work->Xtra[30];
                tmp = work->Plan[loop->J5 - 1] - threshold;
            } else if (loop->J5 == n) {
                goto pass_end;
            } else {
                loop->K3 = loop->K3 + 1;
                const long J5 = loop->J5;
                tmp = work->D[J5 - 1] -
                      (work->D[J5 - 2] * (work->Xtra[36] - work->D[J5 - 3]) *
                           (work->Xtra[36] - work->D[J5 - 3]) +
                       (work->Xtra[32] - work->D[J5 - 4]) * (work->Xtra[32] - work->D[J5 - 4]) +
                       (work->Xtra[30] - work->D[J5 - 5]) * (work->Xtra[30] - work->D[J5 - 5]));
            }
            const long z = work->Zone[j4 - 2];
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
        loop->M16 = loop->M16 + 1;
        if (loop->M16 > work->Zone[0]) {
            loop->M16 = 1;
        }
        if (loop->M16 != i1) {
            goto label410;
        }
    pass_end:
        end_repetition(work, loop, 16);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_implicit_conditional(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        long i = n - 1;
        const long j = 0;
        const long ink = -1;
        const double scale = 5.0 / 3.0;
        work->Xtra[39] = 1.0 / 3.0;
        double e6 = 0.3355048859934854;
        double e3 = 0.0;
        double xnei = 0.0;
        double xnc = 0.0;
    l61:
        e3 = work->Xtra[39] * work->Vlr[i] + work->Vlin[i];
        xnei = work->Vxne[i];
        work->Vxnd[i] = e6;
        xnc = scale * e3;
        if (work->Xtra[39] > xnc || xnei > xnc) {
            goto l60;
        }
        work->Ve3[i] = e3;
        e6 = e3 + e3 - work->Xtra[39];
        work->Vxne[i] = e3 + e3 - xnei;
        work->Xtra[39] = e6;
        i = i + ink;
        if (i == j) {
            goto l62;
        }
        goto l61;
    l60:
        e6 = work->Xtra[39] * work->Vsp[i] + work->Vstp[i];
        work->Vxne[i] = e6;
        work->Xtra[39] = e6;
        work->Ve3[i] = e6;
        i = i + ink;
        if (i != j) {
            goto l61;
        }
    l62:
        end_repetition(work, loop, 17);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_explicit_hydro(Workspace* work, LoopState* loop) {
    do {
        work->Xtra[36] = 0.0037;
        work->Xtra[32] = 0.0041;
        const long kn = 6;
        const long jn = loop->loop_length;
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                work->Za[k][j] = (work->Zp[k + 1][j - 1] + work->Zq[k + 1][j - 1] -
                                  work->Zp[k][j - 1] - work->Zq[k][j - 1]) *
                                 (work->Zr[k][j] + work->Zr[k][j - 1]) /
                                 (work->Zm[k][j - 1] + work->Zm[k + 1][j - 1]);
                work->Zb[k][j] =
                    (work->Zp[k][j - 1] + work->Zq[k][j - 1] - work->Zp[k][j] - work->Zq[k][j]) *
                    (work->Zr[k][j] + work->Zr[k - 1][j]) / (work->Zm[k][j] + work->Zm[k][j - 1]);
            }
        }
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                work->Zu[k][j] =
                    work->Zu[k][j] +
                    work->Xtra[32] * (work->Za[k][j] * (work->Zz[k][j] - work->Zz[k][j + 1]) -
                                      work->Za[k][j - 1] * (work->Zz[k][j] - work->Zz[k][j - 1]) -
                                      work->Zb[k][j] * (work->Zz[k][j] - work->Zz[k - 1][j]) +
                                      work->Zb[k + 1][j] * (work->Zz[k][j] - work->Zz[k + 1][j]));
                work->Zv[k][j] =
                    work->Zv[k][j] +
                    work->Xtra[32] * (work->Za[k][j] * (work->Zr[k][j] - work->Zr[k][j + 1]) -
                                      work->Za[k][j - 1] * (work->Zr[k][j] - work->Zr[k][j - 1]) -
                                      work->Zb[k][j] * (work->Zr[k][j] - work->Zr[k - 1][j]) +
                                      work->Zb[k + 1][j] * (work->Zr[k][j] - work->Zr[k + 1][j]));
            }
        }
        for (long k = 1; k < kn; k++) {
            for (long j = 1; j < jn; j++) {
                work->Zr[k][j] = work->Zr[k][j] + work->Xtra[36] * work->Zu[k][j];
                work->Zz[k][j] = work->Zz[k][j] + work->Xtra[36] * work->Zv[k][j];
            }
        }
        end_repetition(work, loop, 18);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_general_recurrence(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    const long kb5i = 0;
    do {
        for (long k = 0; k < n; k++) {
            work->B5[k + kb5i] = work->Sa[k] + work->Xtra[35] * work->Sb[k];
            work->Xtra[35] = work->B5[k + kb5i] - work->Xtra[35];
        }
        for (long i = 1; i <= n; i++) {
            const long k = n - i;
            work->B5[k + kb5i] = work->Sa[k] + work->Xtra[35] * work->Sb[k];
            work->Xtra[35] = work->B5[k + kb5i] - work->Xtra[35];
        }
        end_repetition(work, loop, 19);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_discrete_ordinates(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < n; k++) {
            const double di = work->Y[k] - work->G[k] / (work->Xx[k] + work->Xtra[15]);
            double dn = 0.2;
            if (di != 0.0) {
                dn = work->Z[k] / di;
                if (work->Xtra[36] < dn) {
                    dn = work->Xtra[36];
                }
                if (work->Xtra[32] > dn) {
                    dn = work->Xtra[32];
                }
            }
            work->X[k] = ((work->W[k] + work->V[k] * dn) * work->Xx[k] + work->U[k]) /
                         (work->Vx[k] + work->V[k] * dn);
            work->Xx[k + 1] = (work->X[k] - work->Xx[k]) * dn + work->Xx[k];
        }
        end_repetition(work, loop, 20);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_matrix_product(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long k = 0; k < 25; k++) {
            for (long i = 0; i < 25; i++) {
                for (long j = 0; j < n; j++) {
                    work->Px[j][i] = work->Px[j][i] + work->Vy[k][i] * work->Cx[j][k];
                }
            }
        }
        end_repetition(work, loop, 21);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_planckian(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    work->Xtra[26] = 20.0;
    work->U[n - 1] = work->Xtra[26] * 0.99 * work->V[n - 1];
    do {
        for (long k = 0; k < n; k++) {
            work->Y[k] = work->U[k] / work->V[k];
            work->W[k] = work->X[k] / (std::exp(work->Y[k]) - 1.0);
        }
        end_repetition(work, loop, 22);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_implicit_hydro(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    do {
        for (long j = 1; j <= 5; j++) {
            for (long k = 1; k < n; k++) {
                const double qa = work->Za[j + 1][k] * work->Zr[j][k] +
                                  work->Za[j - 1][k] * work->Zb[j][k] +
                                  work->Za[j][k + 1] * work->Zu[j][k] +
                                  work->Za[j][k - 1] * work->Zv[j][k] + work->Zz[j][k];
                work->Za[j][k] = work->Za[j][k] + (qa - work->Za[j][k]) * 0.175;
            }
        }
        end_repetition(work, loop, 23);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

void kernel_first_minimum(Workspace* work, LoopState* loop) {
    const long n = loop->loop_length;
    work->X[n / 2] = -1.0e10;
    do {
        loop->M24 = 0;
        for (long k = 1; k < n; k++) {
            if (work->X[k] < work->X[loop->M24]) {
                loop->M24 = k;
            }
        }
        end_repetition(work, loop, 24);
    } while (loop->repetitions_done < loop->repetitions_per_batch);
}

// ---- The kernel table and the runner ----

using KernelBody = void (*)(Workspace* work, LoopState* loop);

// The 24 kernels; entry k - 1 is kernel k.
const KernelBody KERNELS[24] = {
    kernel_hydro,                 // 1
    kernel_iccg,                  // 2
    kernel_inner_product,         // 3
    kernel_banded,                // 4
    kernel_tridiagonal,           // 5
    kernel_recurrence,            // 6
    kernel_equation_of_state,     // 7
    kernel_adi,                   // 8
    kernel_integrate_predictors,  // 9
    kernel_difference_predictors, // 10
    kernel_first_sum,             // 11
    kernel_first_difference,      // 12
    kernel_pic_2d,                // 13
    kernel_pic_1d,                // 14
    kernel_casual,                // 15
    kernel_monte_carlo,           // 16
    kernel_implicit_conditional,  // 17
    kernel_explicit_hydro,        // 18
    kernel_general_recurrence,    // 19
    kernel_discrete_ordinates,    // 20
    kernel_matrix_product,        // 21
    kernel_planckian,             // 22
    kernel_implicit_hydro,        // 23
    kernel_first_minimum,         // 24
};

// Runs kernel `which` (1 to 24) from the state that prepare_kernel left; other numbers do nothing.
void run_kernel(Workspace* work, LoopState* loop, long which) {
    if (which >= 1 && which <= 24) {
        KERNELS[which - 1](work, loop);
    }
}

// One pass over the 24 kernels of the current section, each prepared, measured and checksummed.
void run_kernels(Workspace* work, LoopState* loop, tb_core_progress_callback_handler_t* callback) {
    for (long k = 0; k < 25; k++) {
        loop->checksums[loop->section][k] = 0.0;
    }
    for (long which = 1; which <= 24; which++) {
        prepare_kernel(work, loop, which, callback);
        run_kernel(work, loop, which);
    }
}

// ---- Driver ----

// The bookkeeping calls of the next overhead round: calls times factor, or calls unchanged when
// the product would not fit. A compiler that folds the bookkeeping loop makes every round instant,
// and 19 tenfold rounds would overflow.
long grown_call_count(long calls, long factor) {
    if (calls > LONG_MAX / factor) {
        return calls;
    }
    return calls * factor;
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
// estimate would leave batches_done never equal to batches, an endless kernel), and at most as many
// as keep repetitions x batches inside a signed 64-bit counter. The estimate is range-checked
// before its conversion, which would otherwise be undefined for huge values.
long batch_count(double estimate, long repetitions) {
    const long most = LONG_MAX / (repetitions > 1 ? repetitions : 1);
    if (!(estimate >= 0.0)) {
        return 1;
    }
    if (estimate >= (double)(most - 1)) {
        return most;
    }
    return (long)estimate + 1;
}

// Seconds of repetitions_per_batch bare bookkeeping calls, the overhead slot's "kernel".
double overhead_round(Workspace* work, LoopState* loop) {
    loop->interval_start = thread_clock();
    loop->repetitions_done = 0;
    loop->batches_done = 0;
    while (loop->repetitions_done < loop->repetitions_per_batch) {
        end_repetition(work, loop, 0);
    }
    return thread_clock() - loop->interval_start;
}

// Extra timings of the final round. The rounds end at the first one longer than 0.2 s; when the
// thread was descheduled during a short early round, that round's length is the interruption, not
// the calls, and a per-call cost inflated a thousandfold would be subtracted from every kernel
// (driving calibration into endless doubling). The fastest of these timings is the calls' cost.
const int OVERHEAD_REPEATS = 2;

// Most rounds of the overhead measurement, and most calibration passes of a section.
const int CALIBRATION_ROUNDS = 20;

void measure_overhead(Workspace* work, LoopState* loop, RunSettings* run) {
    loop->batches[0][0] = 1;
    loop->repetitions_per_batch = 1000;
    loop->section = 0;
    for (int round_number = 1;; round_number++) {
        loop->call_overhead = overhead_round(work, loop);
        if (loop->call_overhead > 0.2 || round_number == CALIBRATION_ROUNDS) {
            break;
        }
        const long factor = loop->call_overhead < run->seconds_per_kernel / 50 ? 10 : 2;
        loop->repetitions_per_batch = grown_call_count(loop->repetitions_per_batch, factor);
    }
    for (int repeat = 0; repeat < OVERHEAD_REPEATS; repeat++) {
        const double seconds = overhead_round(work, loop);
        if (seconds < loop->call_overhead) {
            loop->call_overhead = seconds;
        }
    }
    loop->call_overhead = per_call_overhead(loop->call_overhead, loop->repetitions_per_batch);
}

// Doubles the repetition multiplier (and the batches of every too-short kernel) until every kernel
// of a pass takes at least a millisecond, or CALIBRATION_ROUNDS passes are done.
void calibrate_section(Workspace* work, LoopState* loop, RunSettings* run) {
    const long section = loop->section;
    for (int pass = 1; pass <= CALIBRATION_ROUNDS; pass++) {
        loop->repetition_multiplier = loop->repetition_multiplier * 2;
        loop->batches_done = 0;
        for (long k = 1; k <= 24; k++) {
            loop->net_seconds[section][k] = 0.0;
        }
        const double start = thread_clock();
        run_kernels(work, loop, nullptr);
        const double pass_time = thread_clock() - start;
        bool every_kernel_long_enough = true;
        for (long k = 1; k <= 24; k++) {
            if (loop->net_seconds[section][k] < 0.001) {
                every_kernel_long_enough = false;
                loop->net_seconds[section][k] = 0.0008;
                loop->batches[section][k] = loop->batches[section][k] * 2;
            }
        }
        if (every_kernel_long_enough) {
            break;
        }
        if (pass_time < run->seconds_per_kernel / 5) {
            loop->repetition_multiplier = loop->repetition_multiplier * 2;
        }
    }
}

void run_section(Workspace* work, LoopState* loop, RunSettings* run,
                 tb_core_progress_callback_handler_t* handler) {
    const long section_scale[3] = {1, 2, 8};
    const long section = loop->section;
    const long measured_multiplier = section_scale[section] * 200;
    loop->repetition_multiplier = section_scale[section] * 2;
    for (long k = 1; k <= 24; k++) {
        loop->batches[section][k] = 1;
    }
    calibrate_section(work, loop, run);
    // The measured pass runs measured_multiplier instead of repetition_multiplier repetitions per
    // batch; this ratio sizes each kernel's batches to about seconds_per_kernel.
    const double multiplier_ratio =
        (double)loop->repetition_multiplier / (double)measured_multiplier;
    for (long k = 1; k <= 24; k++) {
        const double estimate = run->seconds_per_kernel / loop->net_seconds[section][k] *
                                (double)loop->batches[section][k] * multiplier_ratio;
        loop->batches[section][k] =
            batch_count(estimate, BASE_REPETITIONS[section][k] * measured_multiplier);
        loop->net_seconds[section][k] = 0.0;
    }
    loop->repetition_multiplier = measured_multiplier;
    loop->batches_done = 0;
    run_kernels(work, loop, handler);
}

// The whole life of an engine thread on its three records; with any record missing it leaves the
// speeds as they are.
void run_engine(tb_core_args_t* benchmark_args, Workspace* work, LoopState* loop,
                RunSettings* run) {
    if (benchmark_args == nullptr || work == nullptr || loop == nullptr || run == nullptr) {
        return;
    }
    run->seconds_per_kernel = benchmark_args->execution_time;
    measure_overhead(work, loop, run);
    for (loop->section = 0; loop->section < 3; loop->section++) {
        run_section(work, loop, run, &benchmark_args->callback_handler);
    }
    for (long k = 1; k <= 24; k++) {
        loop->mflops[0][k] = (loop->mflops[0][k] + loop->mflops[1][k] + loop->mflops[2][k]) / 3.0;
    }
    for (long k = 1; k <= 24; k++) {
        benchmark_args->results.kernels[k - 1] = loop->mflops[0][k];
    }
}

} // namespace

#ifdef TB_CORE_TEST_NAMESPACE
using namespace TB_CORE_TEST_NAMESPACE;
#endif

extern "C" void* TB_CORE_ENTRY(void* benchmark_args_as_void) {
    tb_core_args_t* benchmark_args = static_cast<tb_core_args_t*>(benchmark_args_as_void);
    Workspace* work = static_cast<Workspace*>(calloc(1, sizeof(Workspace)));
    LoopState* loop = static_cast<LoopState*>(calloc(1, sizeof(LoopState)));
    RunSettings* run = static_cast<RunSettings*>(calloc(1, sizeof(RunSettings)));
    run_engine(benchmark_args, work, loop, run);
    free(run);
    free(loop);
    free(work);
    return nullptr;
}
