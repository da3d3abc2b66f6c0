// TailRatio: the 95th percentile of the last n per-step returns over the size of their 5th.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

// Keeps the latest inputs in a sorted window and, once it is full, divides a high quantile by the
// magnitude of a low one. The input's price field is taken as the return itself; no difference
// between prices is formed here. The period lives on only as the window's capacity, which also
// sets the warmup.
class TailRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SortedWindow window;

    static std::expected<TailRatio, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("tail ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        TailRatio kind;
        kind.window = SortedWindow(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Skipped before the push, so a non-finite value neither takes a place in the window nor
        // pushes an older one out.
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        const double lower = window.quantile(0.05);
        // A zero or NaN lower quantile answers 0.0 instead of dividing by it.
        if (lower == 0.0 || std::isnan(lower)) return 0.0;
        // Quantiles of 0.03 and -0.02 give 1.5; fabs drops the sign of the lower one, so the
        // result takes the sign of the upper.
        return only_finite(window.quantile(0.95) / std::fabs(lower));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TailRatio)
