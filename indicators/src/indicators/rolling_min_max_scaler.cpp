// RollingMinMaxScaler: the newest price scaled into the range of the last n, 0 at the lowest and
// 1 at the highest.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"


namespace tarvex::indicators {

// Places the newest price between the lowest and highest of a ring of recent prices. The price is
// pushed before the extremes are read, so it is itself one of the candidates and the result stays
// within 0 and 1. Non-finite prices are skipped and leave the ring alone.
class RollingMinMaxScaler final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;
    uint64_t period = 0;

    static std::expected<RollingMinMaxScaler, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        // One price is its own low and high, so the scaler could only ever read 0.5.
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("min-max scaler needs period >= 2"));
        RollingMinMaxScaler kind;
        kind.window = Ring<double>(n);
        kind.period = n;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        window.push_evicting(x);
        if (!window.full()) return std::nullopt;
        const double lo = lowest(window);
        const double hi = highest(window);
        const double range = hi - lo;
        // A flat window has no range to divide by and reads as the middle. Otherwise a low of 90,
        // a high of 110 and a price of 105 give 15 / 20 = 0.75.
        if (!(range > 0.0)) return 0.5;
        return only_finite((x - lo) / range);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingMinMaxScaler)
