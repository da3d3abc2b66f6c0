// SpreadBollingerBands: bands num_std population deviations either side of the mean of the last
// n price spreads own - ref, with the newest spread's place between them.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Reads the two prices as a pair, pushes their difference into a rolling window and, once that is
// full, publishes the bands and the newest spread's place between them. The named fields hold what
// outputs shows, so they are cleared while the window is still filling.
class SpreadBollingerBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, num_std
    // The order of the names must match the order of the values published at the end of update.
    NamedOutputs<4> fields{{"middle", "upper", "lower", "percent_b"}};
    ShiftedPowerSums<> spreads;
    double num_std = 0.0;
    std::string reference;

    static std::expected<SpreadBollingerBands, IndicatorError> create(uint64_t period, double num_std) {
        if (auto ok = check_min_window(period, 2, "spread bollinger bands needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        // NaN and infinity are refused along with 0 and negatives; a negative factor would put the
        // upper band below the lower.
        if (!(std::isfinite(num_std) && num_std > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("spread bollinger bands needs num_std > 0"));
        SpreadBollingerBands kind;
        kind.spreads = ShiftedPowerSums<>(period);
        kind.num_std = num_std;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference, fields);
        if (!pair) return std::nullopt;
        const double s = pair->own - pair->reference;
        // Pushed before the statistics are read, so the newest spread counts towards its own
        // bands.
        spreads.push(s);
        if (!spreads.full()) {
            fields.clear();
            return std::nullopt;
        }
        const double middle = spreads.mean();
        // Spreads 1 and 3 with num_std 2 have mean 2 and deviation 1, so w is 2, the bands are 4
        // and 0, and percent_b is 0.75.
        const double w = std::sqrt(spreads.population_variance()) * num_std;
        const double upper = middle + w;
        const double lower = middle - w;
        // Flat bands place every spread at their middle.
        const double percent_b = w == 0.0 ? 0.5 : (s - lower) / (upper - lower);
        return publish_if_finite(fields, {middle, upper, lower, percent_b});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::window_warmup(spreads.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SpreadBollingerBands)
