// RollingPercentileRank: where the newest price ranks among the last n, in percent, ties
// counting half.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Ranks each finite price against the ring of the last n, which it joins before the comparison, so
// it counts as one of its own ties. Nothing is answered until the ring is full, and a price that
// is not finite is dropped without displacing an older one.
class RollingPercentileRank final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;
    uint64_t period = 0;

    static std::expected<RollingPercentileRank, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        RollingPercentileRank kind;
        kind.window = std::move(*window);
        kind.period = n;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        window.push_evicting(x);
        if (!window.full()) return std::nullopt;
        // Plain comparisons, so -0.0 ties with +0.0.
        uint64_t below = 0;
        uint64_t equal = 0;
        window.for_each([&](double v) {
            below += v < x;
            equal += v == x;
        });
        // The price's tie with itself keeps the rank off both ends. With n = 4, a lone lowest
        // price gives 0.5 / 4 * 100 = 12.5 and a lone highest (0.5 + 3) / 4 * 100 = 87.5.
        return only_finite((static_cast<double>(equal) * 0.5 + static_cast<double>(below)) /
                           static_cast<double>(period) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingPercentileRank)
