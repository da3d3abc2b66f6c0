// AdaptiveRsi: a relative strength whose smoothing factor follows the efficiency of the price
// path over the last n moves, between the factors of lengths 30 and 2.
#include "kind.hpp"
#include "tarvex/indicators/efficiency_factor.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class AdaptiveRsi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> previous;
    std::optional<double> average_gain;  // both set when seeded
    std::optional<double> average_loss;
    Ring<double> prices;      // the last n + 1
    Ring<double> magnitudes;  // the last n absolute changes
    uint64_t n = 0;
    double volatility = 0.0;  // the running sum of the magnitudes, never formed anew
    double seed_gain = 0.0;
    double seed_loss = 0.0;
    uint64_t seed_count = 0;

    static std::expected<AdaptiveRsi, IndicatorError> create(uint64_t n) {
        auto prices = make_window<double>(n, 1);
        if (!prices) return std::unexpected(prices.error());
        AdaptiveRsi rsi;
        rsi.prices = std::move(*prices);
        rsi.magnitudes = Ring<double>(n);
        rsi.n = n;
        return rsi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto p = std::exchange(previous, x);
        prices.push_evicting(x);
        if (!p) return std::nullopt;
        const double change = x - *p;
        const double loss = change < 0.0 ? -change : 0.0;
        const double gain = change > 0.0 ? change : 0.0;
        if (magnitudes.full()) volatility = volatility - magnitudes.pop();
        const double magnitude = std::fabs(change);
        magnitudes.push(magnitude);
        volatility = magnitude + volatility;

        if (average_gain && average_loss) {
            // Once seeded the price window spans n moves, whose magnitudes the volatility sums.
            const double sc = efficiency_factor(std::fabs(x - prices.front()), volatility);
            average_gain = *average_gain + (gain - *average_gain) * sc;
            average_loss = *average_loss + (loss - *average_loss) * sc;
        } else {
            seed_gain = gain + seed_gain;
            seed_loss = loss + seed_loss;
            if (++seed_count < n) return std::nullopt;
            average_gain = seed_gain / static_cast<double>(n);
            average_loss = seed_loss / static_cast<double>(n);
        }
        const double total = *average_gain + *average_loss;
        if (total == 0.0) return 50.0;
        return only_finite((*average_gain / total) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdaptiveRsi)
