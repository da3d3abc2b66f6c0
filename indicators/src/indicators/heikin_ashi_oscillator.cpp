// HeikinAshiOscillator: the exponential average of the Heikin-Ashi body, close minus open.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/heikin_ashi_bar.hpp"

namespace tarvex::indicators {

// Builds a Heikin-Ashi bar from each candle and the bar before it, and smooths the signed body,
// positive when the bar closes above its open. Two states advance at different rates: the bar
// chain moves with each candle, the average only with finite bodies.
class HeikinAshiOscillator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    std::optional<HeikinAshiBar> previous;
    std::optional<double> last;
    EmaStage average;

    static std::expected<HeikinAshiOscillator, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        HeikinAshiOscillator hao;
        hao.average = EmaStage::with_period(n);
        return hao;
    }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const HeikinAshiBar bar = heikin_ashi_bar(c.open, c.high, c.low, c.close, previous);
        // This comes before the finiteness test, so the next bar follows this one even when its
        // body is skipped.
        previous = bar;
        const double body = bar.close - bar.open;
        // A body that is not finite must stay out of the average, which carries its past values
        // forward.
        if (!std::isfinite(body)) return std::nullopt;
        const auto value = ema_update(average, body);
        if (!value) return std::nullopt;
        last = *value;
        return only_finite(*value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The period is kept only inside the average, which create must therefore set.
    size_t warmup() const override { return slots::window_warmup(average.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HeikinAshiOscillator)
