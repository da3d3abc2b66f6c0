// ParkinsonVolatility: annualised volatility in percent from the high-low range of each candle.
#include "kind.hpp"
#include "tarvex/indicators/range_volatility.hpp"

namespace tarvex::indicators {

class ParkinsonVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, periods per year
    RangeTermWindow window;
    // 1 / (4 ln 2) as the literal to sixteen digits, which differs from the computed quotient in
    // the last bits.
    static constexpr double PARKINSON_SCALE = 0.3606737602222412;

    static std::expected<ParkinsonVolatility, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        auto window = RangeTermWindow::create(n, annualisation);
        if (!window) return std::unexpected(window.error());
        ParkinsonVolatility kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto squared_log_range = [](const model::Candle& c) {
            const double range = std::log(c.high / c.low);
            return range * range;
        };
        return window.update(input, squared_log_range, PARKINSON_SCALE);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return window.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ParkinsonVolatility)
