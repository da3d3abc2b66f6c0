// PercentB: where the newest price stands between the lower and the upper Bollinger band.
#include "kind.hpp"
#include "tarvex/indicators/bollinger_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class PercentB final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, k
    BollingerCore core;

    static std::expected<PercentB, IndicatorError> create(uint64_t n, double k) {
        return with_bollinger_core<PercentB>(n, k);
    }

    // Bands of zero width put the price in the middle.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto band = bollinger_update(core, input.price);
        if (!band) return std::nullopt;
        const double width = band->upper - band->lower;
        if (width == 0.0) return 0.5;
        return only_finite((input.price - band->lower) / width);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(core.moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PercentB)
