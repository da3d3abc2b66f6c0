// VarianceRatio: the variance of the overlapping q-step changes of the price spread own - ref
// against q times the variance of its one-step changes, over the last n spreads.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/list_mean.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/spread_window.hpp"

namespace tarvex::indicators {

// Compares how far q-step moves of a spread scatter with what independent one-step moves would
// give. Each update takes the window of levels from spreads, turns it into one-step changes, and
// forms both variances anew, so no rounding residue carries over between updates. Results above 1
// point to trending spreads, those below 1 to reverting ones. The cost of an update grows with
// period times q.
class VarianceRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, q
    SpreadWindow spreads;
    std::vector<double> increments;  // scratch, reused
    uint64_t period = 0;
    uint64_t q = 0;
    std::string reference;

    static std::expected<VarianceRatio, IndicatorError> create(uint64_t period, uint64_t q) {
        if (auto ok = check_min_window(q, 2, "variance ratio needs q >= 2"); !ok) return std::unexpected(ok.error());
        // With period - 1 changes, this leaves at least two overlapping q-step sums, and m - q + 1
        // in update cannot wrap below zero.
        if (period < q + 2)
            return std::unexpected(IndicatorError::invalid_period("variance ratio needs period >= q + 2"));
        VarianceRatio kind;
        kind.spreads = SpreadWindow(period);
        // Sized once here because update writes by index and never grows it; its length must stay
        // period - 1.
        kind.increments.assign(period - 1, 0.0);
        kind.period = period;
        kind.q = q;
        return kind;
    }

    // Spreads that never change read 1, the ratio of a random walk.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto window = spreads.push(input, reference);
        if (!window) return std::nullopt;
        const std::span<const double> levels = *window;
        const size_t m = period - 1;
        for (size_t i = 0; i < m; ++i) increments[i] = levels[i + 1] - levels[i];
        const double mu = list_mean(increments, -0.0);
        // Negative zero is the exact identity of addition: starting from 0.0 would turn a sum of
        // negative zeros into 0.0.
        double squares = -0.0;
        for (const double d : increments) squares += (d - mu) * (d - mu);
        const double var1 = squares / static_cast<double>(m);
        // Equal steps also land here, as a steady drift leaves no variance to divide by. A NaN
        // fails the test and goes on to only_finite.
        if (var1 <= 0.0) return 1.0;
        const double drift = mu * static_cast<double>(q);
        double q_squares = -0.0;
        // Levels 1, 2, 4, 5 with q = 2 give changes 1, 2, 1 and var1 = 2/9. Both sums are 3
        // against a drift of 8/3, so varq = 1/9 and the ratio is (1/9) / (4/9) = 0.25.
        for (size_t i = 0; i + q <= m; ++i) {
            double sum = -0.0;
            for (size_t j = i; j < i + q; ++j) sum += increments[j];
            const double dev = sum - drift;
            q_squares += dev * dev;
        }
        const double varq = q_squares / static_cast<double>(m - q + 1);
        return only_finite(varq / (var1 * static_cast<double>(q)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VarianceRatio)
