// Natr: the average true range as a percentage of the close.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Runs each candle through the shared average true range state and scales the result by that
// candle's own close, which makes it comparable between price levels. The division uses the
// current close, not an averaged one.
class Natr final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    AtrCore core;

    static std::expected<Natr, IndicatorError> create(uint64_t n) {
        auto core = AtrCore::create(n);
        if (!core) return std::unexpected(core.error());
        Natr natr;
        natr.core = *core;
        return natr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // Comes before the test of the close, so a candle closing at 0 still advances the average.
        const auto atr = atr_update(core, c.high, c.low, c.close);
        if (!atr) return std::nullopt;
        if (c.close == 0.0) return 0.0;
        // An average range of 2 at a close of 50 gives 4.
        return only_finite((100.0 * *atr) / c.close);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(core.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Natr)
