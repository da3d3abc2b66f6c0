// Evwma: the elastic volume-weighted average, which moves toward each close by that candle's
// share of the window's volume.
#include <utility>

#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class Evwma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    std::optional<double> value;
    Ring<std::pair<double, double>> window;  // (close, volume) of the last n candles
    uint64_t n = 0;
    double volume_sum = 0.0;  // a running sum, never formed anew
    NonZeroTerms volumes;     // so that a window of zero volumes reads as one, whatever the sum kept

    static std::expected<Evwma, IndicatorError> create(uint64_t n) {
        auto window = make_window<std::pair<double, double>>(n);
        if (!window) return std::unexpected(window.error());
        Evwma evwma;
        evwma.window = std::move(*window);
        evwma.n = n;
        return evwma;
    }

    // An input without a candle changes nothing. A window without volume keeps the value, or
    // starts it at the close.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double p = input.candle->close;
        const double v = input.candle->volume;
        if (window.full()) {
            const double old_volume = window.pop().second;
            volume_sum = volume_sum - old_volume;
            volumes.leave(old_volume);
        }
        window.push({p, v});
        volume_sum = v + volume_sum;
        volumes.enter(v);
        if (!window.full()) return std::nullopt;
        const double s = volume_sum;
        if (!volumes.all_zero() && s > 0.0) {
            const double previous = value.value_or(p);
            value = (p * v + (s - v) * previous) / s;
        } else if (!value) {
            value = p;
        }
        return only_finite(*value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Evwma)
