// TradeVolumeIndex: the running total of volume signed by the direction of the last close move
// larger than the minimum tick.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Compares each candle's close with the one before, turns the change into a lasting direction and
// adds the volume under that sign to a total that is never reset. The first candle only sets the
// reference close.
class TradeVolumeIndex final : public Indicator {
public:
    using Params = ParamList<Real>;  // minimum tick
    std::optional<double> prev_close;
    double min_tick = 0.0;
    double direction = 0.0;  // stays 0 until the first move
    double tvi = 0.0;

    static std::expected<TradeVolumeIndex, IndicatorError> create(double min_tick) {
        if (!std::isfinite(min_tick) || min_tick < 0.0)
            return std::unexpected(
                IndicatorError::invalid_parameter("trade volume index min_tick must be finite and non-negative"));
        TradeVolumeIndex tvi;
        tvi.min_tick = min_tick;
        return tvi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The stored close moves on with each candle, even after a change too small to count, so a
        // slow drift in steps within min_tick never turns the direction.
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        const double change = c.close - *previous;
        if (change > min_tick) {
            direction = 1.0;
        } else if (change < -min_tick) {
            direction = -1.0;
        }
        // With min_tick 0.5, closes of 100, 101 and 101.2 and volumes of 10, 20 and 30 give
        // nothing, then 20, then 50, because the change of 0.2 keeps the direction at 1.
        tvi = tvi + c.volume * direction;
        return only_finite(tvi);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TradeVolumeIndex)
