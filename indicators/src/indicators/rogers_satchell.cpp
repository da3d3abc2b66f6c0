// RogersSatchellVolatility: annualised volatility in percent from the high and low measured against the open and the close, free of drift.
#include "kind.hpp"
#include "tarvex/indicators/range_volatility.hpp"

namespace tarvex::indicators {

class RogersSatchellVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, periods per year
    RangeTermWindow window;

    static std::expected<RogersSatchellVolatility, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        auto window = RangeTermWindow::create(n, annualisation);
        if (!window) return std::unexpected(window.error());
        RogersSatchellVolatility kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return window.update(input, [](const model::Candle& c) { return rogers_satchell_term(c.open, c.high, c.low, c.close); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return window.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RogersSatchellVolatility)
