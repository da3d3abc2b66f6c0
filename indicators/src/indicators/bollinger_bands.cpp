// BollingerBands: the mean of the last n prices with bands k population deviations away.
#include "kind.hpp"
#include "tarvex/indicators/bollinger_core.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Feeds each price to the shared Bollinger core, which yields a band once it has one, and
// publishes the four values of that band as named outputs. The core holds the window, while latest
// holds only what the newest update produced.
class BollingerBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, k
    BollingerCore core;
    NamedOutputs<4> latest{{"upper", "middle", "lower", "stddev"}};

    static std::expected<BollingerBands, IndicatorError> create(uint64_t n, double k) {
        return with_bollinger_core<BollingerBands>(n, k);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Cleared before anything can return, so that an update without a band does not leave
        // older levels in outputs().
        latest.clear();
        const auto band = bollinger_update(core, input.price);
        if (!band) return std::nullopt;
        // The values must stand in the order of the names given to latest.
        return publish_if_finite(latest, {band->upper, band->middle, band->lower, band->stddev});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(core.moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BollingerBands)
