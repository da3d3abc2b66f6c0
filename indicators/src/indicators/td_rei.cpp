// TdRei: DeMark's range expansion index, -100 to 100: how far the highs and lows moved against
// those of two candles before, counted only where the candle overlaps the trading of five to
// eight candles before (so that a gap, which shows no exhaustion, adds nothing).
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/twin_windows.hpp"

namespace tarvex::indicators {

class TdRei final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr size_t LOOKBACK = 8;
    Ring<model::Candle> history{LOOKBACK + 1};  // the 8 candles before the current one
    TwinWindows moves;                   // numerators, denominators

    static std::expected<TdRei, IndicatorError> create(uint64_t period) {
        auto moves = TwinWindows::create(period);
        if (!moves) return std::unexpected(moves.error());
        TdRei kind;
        kind.moves = std::move(*moves);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& now = *input.candle;
        if (history.size() < LOOKBACK) {
            history.push(now);
            return std::nullopt;
        }
        if (history.size() == LOOKBACK + 1) history.pop();
        const auto back = [this](size_t k) -> const model::Candle& { return history[LOOKBACK - k]; };
        // The candle overlaps candles 5 or 6 back, or candle 2 back overlaps the closes 7 or 8 back.
        const bool a = now.high >= back(5).low || now.high >= back(6).low;
        const bool b = now.low <= back(5).high || now.low <= back(6).high;
        const bool c = back(2).high >= back(7).close || back(2).high >= back(8).close;
        const bool d = back(2).low <= back(7).close || back(2).low <= back(8).close;
        const double high_move = now.high - back(2).high;
        const double low_move = now.low - back(2).low;
        const double numerator = (a && b) || (c && d) ? high_move + low_move : 0.0;
        const bool full = moves.push(numerator, std::fabs(high_move) + std::fabs(low_move));
        history.push(now);
        if (!full) return std::nullopt;
        const double size = moves.second_sum();
        if (size == 0.0) return 0.0;
        // std::clamp passes NaN through, so an undefined index answers nothing.
        return only_finite(std::clamp(moves.first_sum() * 100.0 / size, -100.0, 100.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(moves.period()) + LOOKBACK; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdRei)
