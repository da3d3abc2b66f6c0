// Tii: the trend intensity index, the share of the positive deviations of the price from its
// simple mean among all deviations over the last d inputs, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class Tii final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // average period a, deviation period d
    Ring<double> deviations;  // the last d
    ExactSma mean;
    uint64_t a = 0;
    uint64_t d = 0;
    // The sums of the positive deviations and of the magnitudes of the negative ones are never
    // formed anew and their terms are inexact, so each reads exactly 0 while it holds no term.
    double positive = 0.0;
    double negative = 0.0;
    NonZeroTerms positive_terms;
    NonZeroTerms negative_terms;

    // d has no upper test of its own: the reader caps it at 1,000,000.
    static std::expected<Tii, IndicatorError> create(uint64_t a, uint64_t d) {
        if (a == 0 || d == 0) return std::unexpected(IndicatorError::zero_period());
        auto mean = ExactSma::create(a);
        if (!mean) return std::unexpected(mean.error());
        Tii tii;
        tii.deviations = Ring<double>(d);
        tii.mean = std::move(*mean);
        tii.a = a;
        tii.d = d;
        return tii;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        const auto average = exact_sma_update(mean, x);
        if (!average) return std::nullopt;
        if (deviations.full()) {
            const double o = deviations.pop();
            if (o > 0.0) positive = positive - o;
            if (o < 0.0) negative = negative + o;
            positive_terms.leave(max_ignoring_nan(o, 0.0));
            negative_terms.leave(min_ignoring_nan(o, 0.0));
        }
        const double deviation = x - *average;
        deviations.push(deviation);
        if (deviation > 0.0) positive = deviation + positive;
        if (deviation < 0.0) negative = negative - deviation;
        positive_terms.enter(max_ignoring_nan(deviation, 0.0));
        negative_terms.enter(min_ignoring_nan(deviation, 0.0));
        if (!deviations.full()) return std::nullopt;
        const double up = positive_terms.all_zero() ? 0.0 : positive;
        const double down = negative_terms.all_zero() ? 0.0 : negative;
        const double total = up + down;
        double value = 50.0;
        if (total > 0.0) {
            value = (up * 100.0) / total;
            if (value < 0.0) value = 0.0;
            if (value > 100.0) value = 100.0;
        }
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(a + d - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tii)
