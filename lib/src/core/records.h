// The three records of one engine thread: the kernels' workspace, the loop parameters with their
// counters, timings and checksums, and the run settings. Each thread allocates its own,
// zero-filled.
#ifndef TAMREL_LIB_SRC_CORE_RECORDS_H
#define TAMREL_LIB_SRC_CORE_RECORDS_H

static_assert(sizeof(long) == 8, "the engine's counters and indices are signed 64-bit");

// Every array the kernels read and write, the kernels' scalar constants (Xtra) and the pristine
// copies that undo a kernel's changes between batches.
struct Workspace {
    double U[1001];
    double V[1001];
    double W[1001];
    double X[1001];
    double Y[1001];
    double Z[1024];
    double G[1001];
    double Du1[101];
    double Du2[101];
    double Du3[101];
    double Grd[1001];
    double Dex[1001];
    double Xi[1001];
    double Ex[1001];
    double Ex1[1001];
    double Dex1[1001];
    double Vx[1001];
    double Xx[1001];
    double Rx[1001];
    double Rh[2048];
    double Vsp[101];
    double Vstp[101];
    double Vxne[101];
    double Vxnd[101];
    double Ve3[101];
    double Vlr[101];
    double Vlin[101];
    double B5[101];
    double Plan[300];
    double D[300];
    double Sa[101];
    double Sb[101];
    double P[512][4];
    double Px[101][25];
    double Cx[101][25];
    double Vy[25][101];
    double Vh[7][101];
    double Vf[7][101];
    double Vg[7][101];
    double Vs[7][101];
    double Za[7][101];
    double Zp[7][101];
    double Zq[7][101];
    double Zr[7][101];
    double Zm[7][101];
    double Zb[7][101];
    double Zu[7][101];
    double Zv[7][101];
    double Zz[7][101];
    double B[64][64];
    double C[64][64];
    double H[64][64];
    double U1[2][101][5];
    double U2[2][101][5];
    double U3[2][101][5];
    double Xtra[40];
    long E[96];
    long F[96];
    long Ix[1001];
    long Ir[1001];
    long Zone[301];
    double X0[1001];
    double W0[1001];
    double Px0[101][25];
    double P0[512][4];
    double H0[64][64];
    double Rh0[2048];
    double Vxne0[101];
    double Zr0[7][101];
    double Zu0[7][101];
    double Zv0[7][101];
    double Zz0[7][101];
    double Za0[101][101];
    double Xtra35_0; // Xtra[35] as kernel 19 finds it
    double Xx0;      // Xx[0] as kernel 20 finds it
};

// The loop parameters of the current kernel, the counters of its repetitions and batches, and the
// timings, counted operations, speeds and checksums of every kernel. Arrays [3][25] are indexed
// [section][kernel]; column 0 belongs to the loop-overhead measurement.
struct LoopState {
    long loop_length;           // inner loop length n of the current kernel
    long repetitions_per_batch; // kernel bodies per batch; bookkeeping calls per overhead round
    long repetition_multiplier; // factor on BASE_REPETITIONS, set by the driver
    double flops_per_iteration; // operations counted per inner iteration
    double checksums[3][25];    // the kernel's data after its last batch
    double net_seconds[3][25];  // measured time, net of the bookkeeping calls
    double mflops[3][25];       // speed in millions of operations per second
    double flops[3][25];        // operations counted over the measured batches
    double call_overhead;       // seconds of one bookkeeping call
    long repetitions_done;      // in the current batch
    long batches_done;          // of the current kernel
    long batches[3][25];        // batches of each kernel's measurement
    long K2;                    // kernel 16's counts of its two kinds of step
    long K3;
    long M16; // the block and the zone entry that kernel 16 ends on, for its checksum
    long J5;
    long section;          // 0 to 2: long, medium or short loops
    long kernel16_length;  // loop length of kernel 16 in this section, for its zone pattern
    long M24;              // the position of the minimum that kernel 24 finds
    double interval_start; // clock reading at the start of the current timed interval
};

struct RunSettings {
    double seconds_per_kernel; // time each kernel's measurement should last in each section
};

#endif
