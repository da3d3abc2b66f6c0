// HeikinAshi: the Heikin-Ashi candle of every candle; the value is its open.
#include "kind.hpp"
#include "tarvex/indicators/heikin_ashi_bar.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class HeikinAshi final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<HeikinAshiBar> previous;
    NamedOutputs<4> published{{"open", "high", "low", "close"}};

    static std::expected<HeikinAshi, IndicatorError> create() { return HeikinAshi{}; }

    // The bar is kept as the previous one whether or not it is finite.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const Candle& c = *input.candle;
        const HeikinAshiBar bar = heikin_ashi_bar(c.open, c.high, c.low, c.close, previous);
        previous = bar;
        if (!std::isfinite(bar.open) || !std::isfinite(bar.high) || !std::isfinite(bar.low) || !std::isfinite(bar.close))
            return std::nullopt;
        published.publish({bar.open, bar.high, bar.low, bar.close});
        return bar.open;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HeikinAshi)
