// GarmanKlassVolatility: annualised volatility in percent from the range and the body of each candle.
#include "kind.hpp"
#include "tarvex/indicators/range_volatility.hpp"

namespace tarvex::indicators {

// Reduces each candle to one variance term and leaves the windowing, the annualising and the
// warmup to RangeTermWindow. create() hands both parameters to that window and passes on its error
// if it refuses them.
class GarmanKlassVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, periods per year
    RangeTermWindow window;

    static std::expected<GarmanKlassVolatility, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        auto window = RangeTermWindow::create(n, annualisation);
        if (!window) return std::unexpected(window.error());
        GarmanKlassVolatility kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // 0.5 ln(h/l)^2 - (2 ln 2 - 1) ln(c/o)^2
        return window.update(input, [](const model::Candle& c) {
            const double range = std::log(c.high / c.low);
            const double body = std::log(c.close / c.open);
            // A candle with open 100, high 110, low 100 and close 105 gives about 0.00454 -
            // 0.00092 = 0.00362. While open and close lie within the high and low, the body log
            // cannot exceed the range log in size, so the term is not negative.
            return range * (range * 0.5) + body * (body * (-0.3862943611198906));
        });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return window.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GarmanKlassVolatility)
