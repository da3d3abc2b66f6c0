// FryPanBottom: +1 when the lowest close of the window lies in its middle and the current close
// has risen back above it and above the window's first close.
#include "kind.hpp"
#include "tarvex/indicators/rounded_turn.hpp"

namespace tarvex::indicators {

class FryPanBottom final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RoundedTurn window;

    static std::expected<FryPanBottom, IndicatorError> create(uint64_t period) {
        auto window = RoundedTurn::create(period, "frying pan bottom needs period >= 5");
        if (!window) return std::unexpected(window.error());
        FryPanBottom kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto turned = window.push(input.candle->close, RoundedTurn::Shape::Bottom);
        if (!turned) return std::nullopt;
        return *turned ? 1.0 : 0.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FryPanBottom)
