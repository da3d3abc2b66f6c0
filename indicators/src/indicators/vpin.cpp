// Vpin: the volume-synchronised probability of informed trading, the mean buy-sell imbalance of
// the last n buckets of V traded each, as a share of V.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class Vpin final : public Indicator {
public:
    using Params = ParamList<Real, Whole>;  // bucket_volume, buckets
    WindowSum imbalances;              // of the last n closed buckets, with their sum
    double bucket_volume = 0.0;             // V
    double bucket_buy = 0.0;                // the open bucket
    double bucket_sell = 0.0;
    double bucket_filled = 0.0;

    // The bucket count is tested before the bucket volume, though the volume is read first.
    static std::expected<Vpin, IndicatorError> create(double bucket_volume, uint64_t buckets) {
        if (auto ok = check_period(buckets); !ok) return std::unexpected(ok.error());
        if (!(std::isfinite(bucket_volume) && bucket_volume > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("VPIN bucket_volume must be finite and positive"));
        Vpin kind;
        kind.imbalances = WindowSum(buckets, buckets);
        kind.bucket_volume = bucket_volume;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        const bool buy = input.trade->side == Side::Buy;
        const double v = bucket_volume;
        const auto n = static_cast<double>(imbalances.capacity());
        double q = input.trade->quantity;
        const double room = v - bucket_filled;
        // One trade completes at most n + 1 buckets.
        if (std::isfinite(q) && q > room && (q - room) / v > n) q = room + v * n + std::fmod(q - room, v);
        if (std::isinf(q)) {
            // As much as the cap allows, without forming room + V * n, which can overflow: the
            // open bucket fills, n more full buckets close, nothing is left over.
            for (uint64_t closed = 0; closed <= imbalances.capacity();) closed += fill(buy, v - bucket_filled);
        } else {
            // A NaN quantity counts as not positive.
            while (q > 0.0) {
                const double take = std::fmin(q, v - bucket_filled);
                fill(buy, take);
                q = q - take;
            }
        }
        if (!imbalances.full()) return std::nullopt;
        const double value = imbalances.sum() / (v * n);
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    // Adds `take` to the open bucket; answers 1 when that closes it.
    uint64_t fill(bool buy, double take) {
        (buy ? bucket_buy : bucket_sell) += take;
        bucket_filled += take;
        if (!(bucket_filled >= bucket_volume)) return 0;
        imbalances.push(std::fabs(bucket_buy - bucket_sell));
        bucket_buy = bucket_sell = bucket_filled = 0.0;
        return 1;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vpin)
