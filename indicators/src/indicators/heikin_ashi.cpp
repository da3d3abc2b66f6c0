// HeikinAshi: the Heikin-Ashi candle of every candle; the value is its open.
#include "kind.hpp"
#include "tarvex/indicators/heikin_ashi_bar.hpp"

namespace tarvex::indicators {

class HeikinAshi final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<HeikinAshiBar> previous;
    HeikinAshiOutputs published = heikin_ashi_outputs();

    static std::expected<HeikinAshi, IndicatorError> create() { return HeikinAshi{}; }

    // The bar is kept as the previous one whether or not it is finite.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const HeikinAshiBar bar = heikin_ashi_bar(c.open, c.high, c.low, c.close, previous);
        previous = bar;
        return publish_heikin_ashi(published, bar);
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HeikinAshi)
