// InstantaneousTrendline: Ehlers' trendline, a two-pole filter that cancels the cycle of period n;
// a four-price average for its first six prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class InstantaneousTrendline final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    double p1 = 0.0;  // the two previous prices
    double p2 = 0.0;
    double it1 = 0.0;  // the last two values
    double it2 = 0.0;
    uint64_t n = 0;
    double alpha = 0.0;  // 2 / (n + 1)
    uint64_t count = 0;  // accepted prices
    // The weights of the full formula, formed once from alpha.
    double price_weight = 0.0;   // alpha - alpha^2 / 4
    double q1_weight = 0.0;      // alpha x (alpha / 2)
    double q2_weight = 0.0;      // alpha - alpha^2 x 0.75
    double twice_decay = 0.0;    // (1 - alpha) x 2
    double decay_squared = 0.0;  // (1 - alpha)^2

    static std::expected<InstantaneousTrendline, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        InstantaneousTrendline it;
        it.n = n;
        const double a = 2.0 / (static_cast<double>(n) + 1.0);
        it.alpha = a;
        it.price_weight = a - a * a * 0.25;
        it.q1_weight = a * (a * 0.5);
        it.q2_weight = a - a * a * 0.75;
        it.twice_decay = (1.0 - a) * 2.0;
        it.decay_squared = (1.0 - a) * (1.0 - a);
        return it;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        ++count;
        // The price one and two inputs back, the current price standing in for a missing one.
        const double q1 = count > 1 ? p1 : p;
        const double q2 = count > 2 ? p2 : p;
        p2 = p1;
        p1 = p;
        double it = 0.0;
        if (count <= 6) {
            it = (q2 + (p + (q1 + q1))) * 0.25;
        } else {
            it = price_weight * p + q1_weight * q1 - q2_weight * q2 + twice_decay * it1 - decay_squared * it2;
        }
        it2 = it1;
        it1 = it;
        return only_finite(it);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(InstantaneousTrendline)
