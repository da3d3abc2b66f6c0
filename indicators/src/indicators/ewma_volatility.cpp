// EwmaVolatility: the square root of an exponentially weighted variance of the log returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"

namespace tarvex::indicators {

// Turns prices into log returns, folds each squared return into one running variance and reports
// its square root. No window of past returns is kept here.
class EwmaVolatility final : public Indicator {
public:
    using Params = ParamList<Real>;  // lambda, the decay factor
    LogReturnSource source;
    std::optional<double> variance;
    double lambda = 0.0;

    static std::expected<EwmaVolatility, IndicatorError> create(double lambda) {
        // Both ends are excluded: at 1 a new return would carry no weight, at 0 the past would
        // carry none.
        if (!(std::isfinite(lambda) && lambda > 0.0 && lambda < 1.0))
            return std::unexpected(
                IndicatorError::invalid_parameter("EWMA volatility lambda must be in the open interval (0, 1)"));
        EwmaVolatility ewma;
        ewma.lambda = lambda;
        return ewma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        // The first return seeds the variance with its own square. Later, with lambda 0.94,
        // variance 0.0004 and return 0.01, the result is 0.000376 + 0.000006 = 0.000382.
        variance = variance ? *variance * lambda + *r * (*r * (1.0 - lambda)) : *r * *r;
        return only_finite(std::sqrt(*variance < 0.0 ? 0.0 : *variance));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EwmaVolatility)
