// EaseOfMovement: the mean over n candles of the midpoint's move times the range per unit of
// volume, volume counted in units of 1e8.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// Every candle after the first yields one raw value from its range, its volume and the move of its
// midpoint since the previous candle. The last n raw values are kept as a running sum, and their
// mean is the reading.
class EaseOfMovement final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr double SCALE = 100000000.0;
    std::optional<double> prev_mid;
    WindowSum values;  // rebuilt every n candles
    uint64_t n = 0;

    static std::expected<EaseOfMovement, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        EaseOfMovement eom;
        eom.values = WindowSum(n, n);
        eom.n = n;
        return eom;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double mid = midpoint(c.high, c.low);
        // The first candle has no earlier midpoint to move from, so it only sets one. That is why
        // the warm-up is n + 1.
        if (!prev_mid) {
            prev_mid = mid;
            return std::nullopt;
        }
        // A range of 2, a midpoint move of 1 and a volume of 2e8 give 1. A candle without volume
        // counts as 0 instead of dividing by zero, and still takes a place in the window.
        const double value = c.volume == 0.0 ? 0.0 : (SCALE * ((c.high - c.low) * (mid - *prev_mid))) / c.volume;
        prev_mid = mid;
        values.push(value);
        if (!values.full()) return std::nullopt;
        return only_finite(values.sum() / static_cast<double>(n));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EaseOfMovement)
