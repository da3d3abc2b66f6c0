// TdDeMarker: DeMark's exhaustion oscillator, the mean rise of the highs over the mean rise of
// the highs plus the mean fall of the lows, from 0 to 1 (0.5 when neither moved).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/twin_windows.hpp"

namespace tarvex::indicators {

class TdDeMarker final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<model::Candle> previous;
    TwinWindows moves;  // demax (the highs' rises), demin (the lows' falls)

    static std::expected<TdDeMarker, IndicatorError> create(uint64_t period) {
        auto moves = TwinWindows::create(period);
        if (!moves) return std::unexpected(moves.error());
        TdDeMarker kind;
        kind.moves = std::move(*moves);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        if (!previous) {
            previous = c;
            return std::nullopt;
        }
        const double rise = c.high - previous->high;
        const double fall = previous->low - c.low;
        previous = c;
        if (!moves.push(rise > 0.0 ? rise : 0.0, fall > 0.0 ? fall : 0.0)) return std::nullopt;
        const double mx = moves.first_mean();
        const double mn = moves.second_mean();
        return only_finite(mx + mn == 0.0 ? 0.5 : mx / (mx + mn));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(moves.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdDeMarker)
