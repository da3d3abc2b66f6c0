// TrendStrengthIndex: the squared correlation of the last n prices with time, carrying the sign
// of the slope: near 1 in a steady rise, near -1 in a steady fall, 0 without a trend.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class TrendStrengthIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period, at least 2
    Ring<double> prices;  // the last n
    uint64_t n = 0;

    static std::expected<TrendStrengthIndex, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("period must be >= 2 for a regression"));
        TrendStrengthIndex tsi;
        tsi.prices = Ring<double>(n);
        tsi.n = n;
        return tsi;
    }

    // A constant window has its price as its mean, so every deviation is 0 and the value 0.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push_evicting(x);
        if (!prices.full()) return std::nullopt;
        const double mean = window_mean(prices);
        double si = 0.0, sii = 0.0, sy = 0.0, syy = 0.0, siy = 0.0;
        double i = 0.0;
        prices.for_each([&](double price) {
            const double y = price - mean;
            si += i;
            sii += i * i;
            sy += y;
            syy += y * y;
            siy += y * i;
            i += 1.0;
        });
        const double nd = static_cast<double>(n);
        const double a = std::fma(nd, syy, -(sy * sy));
        if (a <= 0.0) return 0.0;
        const double b = std::fma(nd, sii, -(si * si));
        const double numerator = std::fma(nd, siy, si * (-sy));
        const double r2 = (numerator * numerator) / (a * b);
        return only_finite(numerator < 0.0 ? -r2 : r2);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TrendStrengthIndex)
