// Alma: the Arnaud Legoux average, a Gaussian-weighted mean of the last n prices whose peak sits
// at `offset` across the window and whose width is n / sigma.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/weighted_window.hpp"

namespace tarvex::indicators {

class Alma final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Real>;  // period n, offset, sigma
    std::optional<double> last;
    WeightedWindow window;  // the normalized weights with the last n prices
    uint64_t n = 0;
    double offset = 0.0;
    double sigma = 0.0;

    // Any finite positive sigma is accepted: one so large that every weight underflows leaves
    // weights of 0 / 0, and the kind then never has a value.
    static std::expected<Alma, IndicatorError> create(uint64_t n, double offset, double sigma) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (!(offset >= 0.0 && offset <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("ALMA offset must be a finite value in [0, 1]"));
        if (!(sigma > 0.0 && std::isfinite(sigma)))
            return std::unexpected(IndicatorError::invalid_period("ALMA sigma must be a finite positive value"));
        const double nd = static_cast<double>(n);
        const double m = offset * (nd + (-1.0));
        const double s = nd / sigma;
        const double d = s * (s + s);
        std::vector<double> weights(n);
        for (uint64_t i = 0; i < n; ++i) {
            const double from_peak = static_cast<double>(i) - m;
            weights[i] = std::exp(-(from_peak * from_peak) / d);
        }
        const double total = sum_from_negative_zero(weights);
        for (double& w : weights) w = w / total;
        Alma alma;
        alma.window = WeightedWindow(std::move(weights));
        alma.n = n;
        alma.offset = offset;
        alma.sigma = sigma;
        return alma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.full()) return std::nullopt;
        last = window.weighted_sum(0.0);
        return only_finite(*last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Alma)
