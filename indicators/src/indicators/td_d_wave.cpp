// TdDWave: DeMark's wave count, 1 to 8 and round again, advanced by each swing high that
// follows a swing low and each swing low that follows a swing high. A candle is a swing when
// its high (low) beats every other candle within `period` candles on either side, so its
// status is known `period` candles after it.
#include "kind.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class TdDWave final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    enum class Trend : uint8_t { None, Up, Down };
    Ring<model::Candle> history;  // room for 2 * period + 1 candles
    uint64_t period = 0;
    uint64_t wave = 0;
    Trend trend = Trend::None;
    std::optional<double> last;

    static std::expected<TdDWave, IndicatorError> create(uint64_t period) {
        auto history = make_window<model::Candle>(period, period + 1);
        if (!history) return std::unexpected(history.error());
        TdDWave kind;
        kind.history = std::move(*history);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        history.push_evicting(*input.candle);
        if (!history.full()) return last;
        const model::Candle& middle = history[period];
        bool swing_high = true;
        bool swing_low = true;
        for (size_t i = 0; i < history.size() && (swing_high || swing_low); ++i) {
            if (i == period) continue;
            swing_high = swing_high && history[i].high < middle.high;
            swing_low = swing_low && history[i].low > middle.low;
        }
        // A candle that is both the highest and the lowest of its window changes nothing;
        // consecutive swings of one kind count once.
        if (swing_high && !swing_low) advance(Trend::Up);
        if (swing_low && !swing_high) advance(Trend::Down);
        return last;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(history.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    void advance(Trend to) {
        if (trend == to) return;
        wave = wave % 8 + 1;
        trend = to;
        last = static_cast<double>(wave);
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdDWave)
