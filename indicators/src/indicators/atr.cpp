// Atr: Wilder's average of the true range, seeded with the mean of the first n.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Wraps the shared average true range core as an indicator: create validates the period through
// the core, and update feeds it candles one at a time. An input without a candle returns before
// the core is touched.
class Atr final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    AtrCore core;

    static std::expected<Atr, IndicatorError> create(uint64_t n) {
        auto core = AtrCore::create(n);
        if (!core) return std::unexpected(core.error());
        Atr atr;
        atr.core = *core;
        return atr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The close matters to the next candle, whose true range also spans any gap from it: after
        // a close of 9, a high of 12 and low of 10 give 3, not 2.
        return only_finite(atr_update(core, c.high, c.low, c.close));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(core.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Atr)
