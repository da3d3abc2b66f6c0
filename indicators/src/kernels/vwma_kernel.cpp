/*
 * Builds a window of n pairs and re-forms its sums of products, second members and first members
 * from the stored pairs, so that no earlier rounding error carries over.
 */
#include "tarvex/indicators/vwma_kernel.hpp"

#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

std::expected<VwmaState, IndicatorError> VwmaState::create(uint64_t n) {
    auto window = make_window<std::pair<double, double>>(n);
    if (!window) return std::unexpected(window.error());
    VwmaState s;
    s.window = std::move(*window);
    s.n = n;
    return s;
}

void vwma_resum(VwmaState& s) {
    double pv = -0.0, v = -0.0, p = -0.0;
    s.window.for_each([&](const std::pair<double, double>& pair) {
        pv += pair.first * pair.second;
        v += pair.second;
        p += pair.first;
    });
    s.sum_pv = pv;
    s.sum_v = v;
    s.sum_p = p;
    // The push count restarts together with the fresh sums.
    s.pushes = 0;
}

}  // namespace tarvex::indicators
