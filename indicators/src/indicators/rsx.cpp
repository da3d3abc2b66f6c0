// Rsx: a relative strength built from two cascades of double-exponential smoothers, one over
// the price changes and one over their magnitudes, clamped to 0 to 100.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Rsx final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    using Cascade = std::array<double, 6>;  // c0 to c5
    std::optional<double> previous;
    uint64_t n = 0;
    double alpha = 0.0;  // 3 / (n + 2)
    double beta = 0.0;   // 1 - alpha
    uint64_t count = 0;  // changes seen
    Cascade momentum{};
    Cascade magnitude{};

    static std::expected<Rsx, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Rsx rsx;
        rsx.n = n;
        rsx.alpha = 3.0 / (static_cast<double>(n) + 2.0);
        rsx.beta = 1.0 - rsx.alpha;
        return rsx;
    }

    // Three stages of two smoothers each; every stage reads the values just updated.
    double smooth(Cascade& c, double v) const {
        c[0] = c[0] * beta + v * alpha;
        c[1] = c[1] * beta + c[0] * alpha;
        const double s1 = c[0] * 1.5 - c[1] * 0.5;
        c[2] = c[2] * beta + s1 * alpha;
        c[3] = c[3] * beta + c[2] * alpha;
        const double s2 = c[2] * 1.5 - c[3] * 0.5;
        c[4] = c[4] * beta + s2 * alpha;
        c[5] = c[5] * beta + c[4] * alpha;
        return c[4] * 1.5 - c[5] * 0.5;
    }

    // The cascades advance from the first change on; the value is reported from the n-th.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto p = std::exchange(previous, x);
        if (!p) return std::nullopt;
        const double m_out = smooth(momentum, x - *p);
        const double a_out = smooth(magnitude, std::fabs(x - *p));
        double value = a_out > 0.0 ? (m_out / a_out + 1.0) * 50.0 : 50.0;
        if (value < 0.0) value = 0.0;
        if (value > 100.0) value = 100.0;
        if (++count < n) return std::nullopt;
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rsx)
