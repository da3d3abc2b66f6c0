// UpsidePotentialRatio: the mean gain of the last n per-step returns above a minimum acceptable
// return, per root mean square of the shortfalls below it.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class UpsidePotentialRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, minimum acceptable return
    Ring<double> returns;
    double mar = 0.0;
    // Both sums run without re-summation.
    double upside_sum = 0.0;
    double downside_square_sum = 0.0;
    // The returns below mar in the window: once the last one leaves, the square sum still holds
    // residue, and a window without a shortfall must read 0.
    uint64_t shortfalls = 0;

    static std::expected<UpsidePotentialRatio, IndicatorError> create(uint64_t n, double mar) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("upside potential ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (!std::isfinite(mar)) return std::unexpected(IndicatorError::invalid_parameter("mar must be finite"));
        UpsidePotentialRatio kind;
        kind.returns = Ring<double>(n);
        kind.mar = mar;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double r = input.price;
        if (!std::isfinite(r)) return std::nullopt;
        if (returns.full()) {
            const double oldest = returns.pop();
            upside_sum = upside_sum - upside(oldest);
            downside_square_sum = downside_square_sum - downside_square(oldest);
            shortfalls -= oldest < mar;
        }
        returns.push(r);
        upside_sum = upside_sum + upside(r);
        downside_square_sum = downside_square_sum + downside_square(r);
        shortfalls += r < mar;
        if (!returns.full()) return std::nullopt;
        const double n = static_cast<double>(returns.capacity());
        const double d = downside_square_sum / n;
        if (shortfalls == 0 || !(d > 0.0)) return 0.0;
        return only_finite((upside_sum / n) / std::sqrt(d));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    double upside(double r) const { return r - mar > 0.0 ? r - mar : 0.0; }
    double downside_square(double r) const {
        const double d = r - mar < 0.0 ? r - mar : 0.0;
        return d * d;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UpsidePotentialRatio)
