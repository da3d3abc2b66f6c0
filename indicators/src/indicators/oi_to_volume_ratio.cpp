// OiToVolumeRatio: open interest per unit of traded quantity; 0.0 while nothing has traded.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Nothing is carried between inputs: each derivatives tick is answered from its own open interest
// and its buy and sell volumes.
class OiToVolumeRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<OiToVolumeRatio, IndicatorError> create() { return OiToVolumeRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        const double traded = d.buy_volume + d.sell_volume;
        // A NaN total fails the comparison too and gives 0.0. Open interest 600 with volumes 20
        // and 10 gives 600 / 30 = 20.
        return only_finite(traded > 0.0 ? d.open_interest / traded : 0.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OiToVolumeRatio)
