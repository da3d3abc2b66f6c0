// SpearmanCorrelation: the correlation of the ranks of the two markets' prices over the last n
// pairs, tied prices sharing their average rank.
#include <algorithm>
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class SpearmanCorrelation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    struct Ranked {
        double value = 0.0;
        size_t position = 0;  // 0 = oldest
    };

    Ring<PairPrices> window;
    std::vector<Ranked> scratch;  // reused for both sorts
    std::vector<double> own_ranks;
    std::vector<double> ref_ranks;
    uint64_t period = 0;
    std::string reference;

    static std::expected<SpearmanCorrelation, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "spearman correlation needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        SpearmanCorrelation kind;
        kind.window = Ring<PairPrices>(period);
        kind.scratch.reserve(period);
        kind.own_ranks.assign(period, 0.0);
        kind.ref_ranks.assign(period, 0.0);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!push_pair(input, reference, window)) return std::nullopt;
        const bool own_flat = rank(&PairPrices::own, own_ranks);
        const bool ref_flat = rank(&PairPrices::reference, ref_ranks);
        const double n = static_cast<double>(period);
        double sa = -0.0, sb = -0.0, saa = -0.0, sbb = -0.0, sab = -0.0;
        for (size_t i = 0; i < period; ++i) {
            const double a = own_ranks[i];
            const double b = ref_ranks[i];
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
        }
        const double ma = sa / n;
        const double mb = sb / n;
        // One value throughout gives every member the same rank: a variance of exactly 0.
        const double va = own_flat ? 0.0 : PairedShiftedSums::clamp_at_zero(saa / n - ma * ma);
        const double vb = ref_flat ? 0.0 : PairedShiftedSums::clamp_at_zero(sbb / n - mb * mb);
        return only_finite(clamped_correlation(sab / n - ma * mb, va * vb));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }

    // Ranks one side of the window into `ranks` by position: sorted in the total order of floats
    // (positions break ties, as a stable sort keeps arrival order), each run of equal values
    // (-0.0 and +0.0 alike) sharing the average of its places. True when one run holds them all.
    bool rank(double PairPrices::*side, std::vector<double>& ranks) {
        scratch.clear();
        for (size_t i = 0; i < window.size(); ++i) scratch.push_back({window[i].*side, i});
        std::ranges::sort(scratch, [](const Ranked& a, const Ranked& b) {
            const int64_t ka = total_order_key(a.value);
            const int64_t kb = total_order_key(b.value);
            return ka != kb ? ka < kb : a.position < b.position;
        });
        size_t i = 0;
        while (i < scratch.size()) {
            size_t j = i + 1;
            while (j < scratch.size() && scratch[j].value == scratch[i].value) ++j;
            const double average = static_cast<double>(i + 1 + j) * 0.5;
            for (size_t at = i; at < j; ++at) ranks[scratch[at].position] = average;
            if (i == 0 && j == scratch.size()) return true;
            i = j;
        }
        return false;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SpearmanCorrelation)
