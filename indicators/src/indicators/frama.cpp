// Frama: Ehlers' fractal adaptive average, whose factor follows the fractal dimension of the
// window, measured from the ranges of its two halves and of the whole.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class Frama final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    std::optional<double> value;
    Ring<double> prices;  // the last n
    uint64_t n = 0;
    uint64_t half = 0;

    static std::expected<Frama, IndicatorError> create(uint64_t n) {
        auto prices = make_window<double>(n);
        if (!prices) return std::unexpected(prices.error());
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("FRAMA period must be at least 2"));
        if (n % 2 != 0) return std::unexpected(IndicatorError::invalid_period("FRAMA period must be even"));
        Frama frama;
        frama.prices = std::move(*prices);
        frama.n = n;
        frama.half = n / 2;
        return frama;
    }

    // The highest and lowest price of one stretch of the window; an extreme moves only on a
    // strictly greater or smaller price.
    struct Range {
        double high = -INFINITY;
        double low = INFINITY;
        void take(double p) {
            if (p > high) high = p;
            if (p < low) low = p;
        }
        double per(double length) const { return (high - low) / length; }
    };

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push_evicting(x);
        if (!prices.full()) return std::nullopt;
        Range all, older, newer;
        for (size_t i = 0; i < prices.size(); ++i) {
            const double p = prices[i];
            all.take(p);
            (i < half ? older : newer).take(p);
        }
        const double whole = all.per(static_cast<double>(n));
        const double older_range = older.per(static_cast<double>(half));
        const double newer_range = newer.per(static_cast<double>(half));
        double a = 0.01;
        if (whole > 0.0 && newer_range > 0.0 && older_range > 0.0) {
            const double dimension = (std::log(newer_range + older_range) - std::log(whole)) / 0.6931471805599453;
            a = std::exp((dimension + (-1.0)) * (-4.6));
            if (a < 0.01) a = 0.01;
            if (a > 1.0) a = 1.0;
        }
        const double previous = value.value_or(x);
        value = x * a + (1 - a) * previous;
        return only_finite(*value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Frama)
