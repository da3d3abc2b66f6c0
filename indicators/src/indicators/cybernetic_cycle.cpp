// CyberneticCycle: the cycle component of the smoothed price, a two-pole high-pass of period n.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class CyberneticCycle final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    double p1 = 0.0;  // the three previous prices
    double p2 = 0.0;
    double p3 = 0.0;
    double s1 = 0.0;  // the last two smoothed prices
    double s2 = 0.0;
    double c1 = 0.0;  // the last two cycle values
    double c2 = 0.0;
    uint64_t seen = 0;  // accepted prices, counted up to 3
    uint64_t n = 0;
    double alpha = 0.0;  // 2 / (n + 1)
    // The factors of the full formula, formed once from alpha.
    double k_squared = 0.0;      // (1 - alpha / 2)^2
    double twice_decay = 0.0;    // (1 - alpha) x 2
    double decay_squared = 0.0;  // (1 - alpha)^2

    static std::expected<CyberneticCycle, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        CyberneticCycle cc;
        cc.n = n;
        const double a = 2.0 / (static_cast<double>(n) + 1.0);
        cc.alpha = a;
        const double k = a * (-0.5) + 1.0;
        cc.k_squared = k * k;
        cc.twice_decay = (1.0 - a) * 2.0;
        cc.decay_squared = (1.0 - a) * (1.0 - a);
        return cc;
    }

    // The first two prices take the fallback formula; the smoothed price is the price itself
    // until three earlier prices exist.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double s = seen == 3 ? (p3 + ((p2 + p2) + (p + (p1 + p1)))) / 6.0 : p;
        double cycle = 0.0;
        if (seen >= 2) {
            cycle = k_squared * (s2 + (s - (s1 + s1))) + twice_decay * c1 - decay_squared * c2;
        } else {
            const double q1 = seen >= 1 ? p1 : p;
            cycle = (p + (p - (q1 + q1))) * 0.25;  // the missing price two back is the price itself
        }
        if (seen < 3) ++seen;
        p3 = p2;
        p2 = p1;
        p1 = p;
        s2 = s1;
        s1 = s;
        c2 = c1;
        c1 = cycle;
        return only_finite(cycle);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CyberneticCycle)
