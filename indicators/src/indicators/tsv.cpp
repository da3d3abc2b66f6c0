// Tsv: time-segmented volume, the sum over n candles of volume times the close's change.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// Turns each pair of neighbouring closes into a signed volume and keeps the last n of these in a
// running sum. Nothing is returned until the window is full.
class Tsv final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_close;
    WindowSum values;  // never rebuilt

    static std::expected<Tsv, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Tsv tsv;
        tsv.values = WindowSum(n, WindowSum::NEVER);
        return tsv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The close is swapped in before the early return, so the first candle leaves a reference
        // for the second.
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        // A rise from 10 to 10.5 on a volume of 200 adds 100; the same fall subtracts 100.
        values.push(c.volume * (c.close - *previous));
        if (!values.full()) return std::nullopt;
        return only_finite(values.sum());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The first candle forms no change, so n changes take n + 1 candles.
    size_t warmup() const override { return slots::window_plus_one_warmup(values.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tsv)
