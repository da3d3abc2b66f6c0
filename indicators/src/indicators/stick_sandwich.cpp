// StickSandwich: a bullish candle between two bearish ones that close at nearly one price.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Gives 1.0 when the last three candles form the pattern and 0.0 otherwise. The candles live in
// recent, which applies pattern to them on each update.
class StickSandwich final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<StickSandwich, IndicatorError> create() { return StickSandwich{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // The middle candle must stay wholly above the first close, its low included. The closes
        // may differ by a tenth of the first candle's range: a first close of 100 with range 10
        // admits a third close from about 99 to 101.
        const bool pattern = k1.bearish() && k2.bullish() && k3.bearish() && k2.low > k1.close &&
                             std::fabs(k3.close - k1.close) <= 0.1 * k1.range;
        return pattern ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StickSandwich)
