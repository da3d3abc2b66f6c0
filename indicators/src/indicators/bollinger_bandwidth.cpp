// BollingerBandwidth: the width of the Bollinger bands relative to their middle line.
#include "kind.hpp"
#include "tarvex/indicators/bollinger_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class BollingerBandwidth final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, k
    BollingerCore core;

    static std::expected<BollingerBandwidth, IndicatorError> create(uint64_t n, double k) {
        return with_bollinger_core<BollingerBandwidth>(n, k);
    }

    // A middle line of 0 reads 0 rather than an infinite ratio.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto band = bollinger_update(core, input.price);
        if (!band) return std::nullopt;
        if (band->middle == 0.0) return 0.0;
        return only_finite((band->upper - band->lower) / band->middle);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(core.moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BollingerBandwidth)
