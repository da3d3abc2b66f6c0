// Aroon: how recent the highest high (up) and the lowest low (down) of the last n + 1 candles
// are, as percentages; the value is up.
#include "kind.hpp"
#include "tarvex/indicators/aroon_kernel.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class Aroon final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<2> published{{"up", "down"}};
    AroonState state;

    static std::expected<Aroon, IndicatorError> create(uint64_t n) {
        auto state = AroonState::create(n);
        if (!state) return std::unexpected(state.error());
        Aroon aroon;
        aroon.state = std::move(*state);
        return aroon;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const auto reading = aroon_update(state, *input.candle);
        if (!reading || !std::isfinite(reading->up) || !std::isfinite(reading->down)) return std::nullopt;
        published.publish({reading->up, reading->down});
        return reading->up;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Aroon)
