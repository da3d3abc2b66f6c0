// KendallTau: Kendall's tau-b of the two markets' prices over the last n pairs, kept as counts
// of concordant, discordant and tied pairs of pairs that each input corrects in one pass.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class KendallTau final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<PairPrices> window;
    uint64_t period = 0;
    uint64_t concordant = 0;
    uint64_t discordant = 0;
    uint64_t ties_own = 0;  // a pair tied in both prices counts in both
    uint64_t ties_ref = 0;

    std::string reference;

    static std::expected<KendallTau, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "Kendall tau needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        KendallTau kind;
        kind.window = Ring<PairPrices>(period);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        if (window.full()) {
            const PairPrices oldest = window.pop();
            window.for_each([&](const PairPrices& p) { count(oldest, p, -1); });
        }
        window.for_each([&](const PairPrices& p) { count(*pair, p, +1); });
        window.push(*pair);
        if (!window.full()) return std::nullopt;
        const uint64_t m = period * (period - 1) / 2;
        const double d = static_cast<double>(m - ties_own) * static_cast<double>(m - ties_ref);
        // The difference is signed: more discordant than concordant pairs is a negative tau.
        const double difference = static_cast<double>(static_cast<int64_t>(concordant - discordant));
        return only_finite(clamped_correlation(difference, d));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }

    // Adds (step +1) or takes away (step -1) the pair of pairs (a, b) in the counts.
    void count(const PairPrices& a, const PairPrices& b, int step) {
        const auto by = static_cast<uint64_t>(static_cast<int64_t>(step));
        if (a.own == b.own) {
            ties_own += by;
            if (a.reference == b.reference) ties_ref += by;
        } else if (a.reference == b.reference) {
            ties_ref += by;
        } else if ((a.own > b.own) == (a.reference > b.reference)) {
            concordant += by;
        } else {
            discordant += by;
        }
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KendallTau)
