// TdSetup: the DeMark setup count, +n for n consecutive closes below the close `lag` candles
// before each (a buy setup), -n for closes above it, capped at the setup length.
#include "kind.hpp"
#include "tarvex/indicators/td_setup.hpp"

namespace tarvex::indicators {

class TdSetup final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // setup lag, setup length
    TdSetupCounter setup;

    static std::expected<TdSetup, IndicatorError> create(uint64_t lag, uint64_t length) {
        return with_setup_counter<TdSetup>(lag, length);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        if (!setup.push(input.candle->close)) return std::nullopt;
        return setup.counts.signed_count();
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(setup.lag); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdSetup)
