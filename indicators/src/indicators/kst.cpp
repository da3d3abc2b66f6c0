// Kst: the know sure thing, the weighted sum (1, 2, 3, 4) of four simple means of rates of
// change over four lookbacks, with its simple mean as the signal.
#include <algorithm>
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/lookback.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Runs each finite price through four parallel branches, each a rate of change followed by a
// simple mean, and adds the means with rising weights. That sum feeds one more simple mean, the
// signal. The sum is returned, and both values are published, only once the signal is ready too.
class Kst final : public Indicator {
public:
    // Rate-of-change periods r1 to r4, average periods s1 to s4, signal period g.
    using Params = ParamList<Whole, Whole, Whole, Whole, Whole, Whole, Whole, Whole, Whole>;
    std::array<LookbackState, 4> rates;
    std::array<ExactSma, 4> averages;
    ExactSma signal;
    uint64_t warmup_count = 0;
    NamedOutputs<2> published{{"kst", "signal"}};

    static std::expected<Kst, IndicatorError> create(uint64_t r1, uint64_t r2, uint64_t r3, uint64_t r4, uint64_t s1,
                                                     uint64_t s2, uint64_t s3, uint64_t s4, uint64_t g) {
        const std::array<uint64_t, 4> r{r1, r2, r3, r4};
        const std::array<uint64_t, 4> s{s1, s2, s3, s4};
        // Rejecting zero here also keeps g - 1 from wrapping in the warmup count below.
        for (const uint64_t length : {r1, r2, r3, r4, s1, s2, s3, s4, g})
            if (length == 0) return std::unexpected(IndicatorError::zero_period());
        Kst kst;
        for (size_t i = 0; i < 4; ++i) {
            auto rate = LookbackState::create(r[i]);
            if (!rate) return std::unexpected(rate.error());
            kst.rates[i] = std::move(*rate);
        }
        for (size_t i = 0; i < 4; ++i) {
            auto average = ExactSma::create(s[i]);
            if (!average) return std::unexpected(average.error());
            kst.averages[i] = std::move(*average);
        }
        auto signal = ExactSma::create(g);
        if (!signal) return std::unexpected(signal.error());
        kst.signal = std::move(*signal);
        // The slowest branch decides when the first sum exists, and the signal needs g - 1 further
        // sums. Branch totals of 20, 25, 30 and 45 with g = 9 give 45 + 8 = 53.
        kst.warmup_count = std::max({r1 + s1, r2 + s2, r3 + s3, r4 + s4}) + g - 1;
        return kst;
    }

    // Every stage advances at every price, also while a later one is not ready.
    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing first means that no early return below leaves the previous pair published.
        published.clear();
        const double x = input.price;
        // The return comes before any stage is stepped, so a non-finite price takes no place in
        // the lookbacks or averages.
        if (!std::isfinite(x)) return std::nullopt;
        std::array<std::optional<double>, 4> rate;
        for (size_t i = 0; i < 4; ++i) rate[i] = rates[i].step(x, &roc_of);
        std::array<std::optional<double>, 4> mean;
        // These three averages take their rates before the return on a missing fourth rate, so a
        // long r4 does not delay their filling.
        for (size_t i = 0; i < 3; ++i)
            if (rate[i]) mean[i] = exact_sma_update(averages[i], *rate[i]);
        if (!rate[3]) return std::nullopt;
        mean[3] = exact_sma_update(averages[3], *rate[3]);
        // The signal must see complete sums only, so it is not fed until all four means exist.
        if (!mean[0] || !mean[1] || !mean[2] || !mean[3]) return std::nullopt;
        // Means of 1, 2, 3 and 4 give 1 + 4 + 9 + 16 = 30.
        const double kst = ((*mean[0] + 2.0 * *mean[1]) + 3.0 * *mean[2]) + 4.0 * *mean[3];
        const auto g = exact_sma_update(signal, kst);
        if (!g) return std::nullopt;
        if (!std::isfinite(kst) || !std::isfinite(*g)) return std::nullopt;
        published.publish({kst, *g});
        return kst;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(warmup_count); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Kst)
