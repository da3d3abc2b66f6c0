// RollMeasure: Roll's implied spread, 2 * sqrt(-cov) from the first-order autocovariance of the
// last p price changes; 0.0 when the changes are not negatively autocorrelated.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Derives a spread from how trade prices bounce. Each trade gives one change against the trade
// before it; once the window holds period changes, update centres them on their mean, multiplies
// neighbours and takes the root of the negated average. Inputs without a trade touch no state.
class RollMeasure final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> previous;
    Ring<double> changes;
    std::vector<double> deviations;   // scratch: the changes oldest first, less their mean
    uint64_t period = 0;

    static std::expected<RollMeasure, IndicatorError> create(uint64_t period) {
        if (period < 3) return std::unexpected(IndicatorError::invalid_period("Roll measure needs period >= 3"));
        if (period > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        RollMeasure kind;
        kind.changes = Ring<double>(static_cast<size_t>(period));
        kind.deviations.resize(static_cast<size_t>(period));
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        const double price = input.trade->price;
        // Stores the new price and fetches the old one in one step, so the first trade still
        // becomes the base for the second.
        const std::optional<double> before = std::exchange(previous, price);
        if (!before) return std::nullopt;
        changes.push_evicting(price - *before);
        if (!changes.full()) return std::nullopt;

        const auto n = static_cast<double>(period);
        const double mean = sum_from_negative_zero(changes) / n;
        size_t at = 0;
        // Relies on the full window checked above: exactly period changes overwrite every slot, so
        // nothing stale from the last call remains. Oldest-first order matters because the next
        // loop pairs neighbours.
        changes.for_each([&](double change) { deviations[at++] = change - mean; });
        double products = -0.0;
        for (size_t i = 0; i + 1 < deviations.size(); ++i) products += deviations[i] * deviations[i + 1];
        const double autocov = products / (n - 1.0);
        // Changes 1, -1, 1 have mean 1/3 and deviations 2/3, -4/3, 2/3; the products sum to -16/9,
        // halved to -8/9, giving about 1.886.
        const double value = autocov < 0.0 ? 2.0 * std::sqrt(-autocov) : 0.0;
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollMeasure)
