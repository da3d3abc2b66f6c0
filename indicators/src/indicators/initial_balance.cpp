// InitialBalance: the high and low of the first n candles since the indicator was built.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/opening_extremes.hpp"

namespace tarvex::indicators {

class InitialBalance final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    OpeningExtremes balance;
    NamedOutputs<2> fields{{"high", "low"}};

    static std::expected<InitialBalance, IndicatorError> create(uint64_t period) {
        if (auto ok = check_period(period); !ok) return std::unexpected(ok.error());
        InitialBalance kind;
        kind.balance.period = period;
        return kind;
    }

    // Once n candles are in, the levels hold for the rest of the indicator's life; the first
    // candle already answers its own high.
    std::optional<double> update(const IndicatorInput& input) override {
        fields.clear();
        if (!input.candle) return std::nullopt;
        balance.update(*input.candle);
        return publish_if_finite(fields, {balance.high, balance.low});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(InitialBalance)
