// The speed tools' probe of the processor itself: independent chains of fused multiply-adds kept
// in registers, which share nothing and touch no memory, so their rate is what a CPU gives.
#ifndef TAMREL_BENCH_FMA_PROBE_H
#define TAMREL_BENCH_FMA_PROBE_H

#include <chrono>

namespace tamrel {

// Keeps the chains' result alive, so the compiler cannot drop them.
inline volatile double g_fma_probe_sink = 0.0;

// GFLOPS of 16 independent multiply-add chains, measured for at least `seconds`.
inline double probe_fma(double seconds) {
    const int chain_count = 16;
    double chains[chain_count];
    for (int c = 0; c < chain_count; ++c) {
        chains[c] = 1.0 + c * 1e-3;
    }
    const long steps = 1 << 16;
    long rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        for (long s = 0; s < steps; ++s) {
            for (double& chain : chains) {
                chain = chain * 0.9999999 + 1e-7;
            }
        }
        ++rounds;
        elapsed = std::chrono::steady_clock::now() - start;
    } while (elapsed.count() < seconds);
    double sum = 0.0;
    for (const double chain : chains) {
        sum += chain;
    }
    g_fma_probe_sink = sum;
    return 2.0 * chain_count * static_cast<double>(steps * rounds) / elapsed.count() * 1e-9;
}

} // namespace tamrel

#endif
