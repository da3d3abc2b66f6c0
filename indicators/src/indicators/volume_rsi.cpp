// VolumeRsi: the relative strength index of the candle volume, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Splits each change of volume into a gain or a loss, averages both, and reports the gains' share
// of the two averages in percent. The first candle just sets prev_volume. The next n changes build
// plain means in the seed sums, after which the averages are updated recursively and the seed
// fields are no longer touched.
class VolumeRsi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_volume;
    std::optional<double> avg_gain;
    std::optional<double> avg_loss;
    uint64_t n = 0;
    double seed_gains = 0.0;
    double seed_losses = 0.0;
    uint64_t seed_count = 0;

    static std::expected<VolumeRsi, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        VolumeRsi rsi;
        rsi.n = n;
        return rsi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double v = input.candle->volume;
        if (!prev_volume) {
            prev_volume = v;
            return std::nullopt;
        }
        const double d = v - *prev_volume;
        prev_volume = v;
        // A NaN difference counts as neither gain nor loss: fmax returns the 0.0, and the
        // comparison below is false.
        const double gain = std::fmax(d, 0.0);
        const double loss = d < 0.0 ? -d : 0.0;
        const double nf = static_cast<double>(n);
        if (avg_gain && avg_loss) {
            const double n_minus_one = static_cast<double>(n - 1);
            // The old average keeps a weight of n - 1 parts in n: with n = 3, an average of 4 and
            // a gain of 10 give (10 + 4 * 2) / 3 = 6.
            avg_gain = (gain + *avg_gain * n_minus_one) / nf;
            avg_loss = (loss + *avg_loss * n_minus_one) / nf;
        } else {
            seed_gains += gain;
            seed_losses += loss;
            // The nth change falls through, so the seed means are reported on the same candle,
            // number n + 1.
            if (++seed_count < n) return std::nullopt;
            avg_gain = seed_gains / nf;
            avg_loss = seed_losses / nf;
        }
        const double total = *avg_gain + *avg_loss;
        // Unchanged volume leaves both averages at zero, which reads as the midpoint instead of 0
        // / 0.
        if (total == 0.0) return 50.0;
        return only_finite((*avg_gain / total) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolumeRsi)
