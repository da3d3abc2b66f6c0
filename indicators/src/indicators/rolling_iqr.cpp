// RollingIqr: the interquartile range of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

// Measures the spread of recent prices as the distance between two quantiles of one sorted window.
// update pushes the price first and reads the quantiles only when the window is full, so the
// newest price counts in its own result.
class RollingIqr final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SortedWindow window;

    static std::expected<RollingIqr, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        RollingIqr kind;
        kind.window = SortedWindow(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // NaN has no place in a sorted order, so such prices are dropped before the push and
        // displace nothing.
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        // Quartiles of 108 and 101 read 7; a window of equal prices reads 0.
        return only_finite(window.quantile(0.75) - window.quantile(0.25));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingIqr)
