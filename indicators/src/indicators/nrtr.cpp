// Nrtr: the nick rypock trailing reverse, a stop a fixed percentage behind the trend's extreme
// close, flipped when a close crosses it.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class Nrtr final : public Indicator {
public:
    using Params = ParamList<Real>;  // percentage
    double percentage = 0.0;
    double direction = 0.0;  // 0 before the first candle, then +1 or -1
    double extreme = 0.0;    // the highest close of a long trend, the lowest of a short one
    NamedOutputs<2> latest{{"value", "direction"}};

    static std::expected<Nrtr, IndicatorError> create(double percentage) {
        if (!(std::isfinite(percentage) && percentage > 0.0 && percentage < 100.0))
            return std::unexpected(IndicatorError::invalid_parameter("NRTR percentage must be in (0, 100)"));
        Nrtr kind;
        kind.percentage = percentage;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const double k = percentage / 100.0;
        double stop = 0.0;
        if (direction == 0.0) {
            direction = 1.0;
            extreme = c;
            stop = (1.0 - k) * c;
        } else if (direction > 0.0) {
            extreme = std::fmax(extreme, c);
            stop = (1.0 - k) * extreme;
            if (c < stop) {
                direction = -1.0;
                extreme = c;
                stop = (1.0 + k) * c;
            }
        } else {
            extreme = std::fmin(extreme, c);
            stop = (1.0 + k) * extreme;
            if (c > stop) {
                direction = 1.0;
                extreme = c;
                stop = (1.0 - k) * c;
            }
        }
        return publish_if_finite(latest, {stop, direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Nrtr)
