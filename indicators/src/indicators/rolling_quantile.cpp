// RollingQuantile: an interpolated quantile of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

// Keeps the last n finite prices in a sorted window and reads the chosen quantile from it once it
// is full. The period and the quantile are checked in create, so update only has to filter the
// price.
class RollingQuantile final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, quantile
    SortedWindow window;
    double quantile = 0.0;

    static std::expected<RollingQuantile, IndicatorError> create(uint64_t n, double quantile) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        // The test is negated as a whole so that NaN, which fails both comparisons, is refused
        // too. Both ends are allowed: 0.0 and 1.0.
        if (!(quantile >= 0.0 && quantile <= 1.0))
            return std::unexpected(IndicatorError::invalid_parameter("rolling quantile must be a finite value in [0.0, 1.0]"));
        RollingQuantile kind;
        kind.window = SortedWindow(n);
        kind.quantile = quantile;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // A NaN has no place in a sorted order, so it must be stopped before the push.
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        return only_finite(window.quantile(quantile));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingQuantile)
