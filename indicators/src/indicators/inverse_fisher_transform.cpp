// InverseFisherTransform: tanh of the scaled price, in (-1, 1).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class InverseFisherTransform final : public Indicator {
public:
    using Params = ParamList<Real>;  // scale k
    double scale = 0.0;

    static std::expected<InverseFisherTransform, IndicatorError> create(double k) {
        if (!(std::isfinite(k) && k > 0.0))
            return std::unexpected(IndicatorError::invalid_period("scale must be a positive finite number"));
        InverseFisherTransform ift;
        ift.scale = k;
        return ift;
    }

    // A product that overflows still has a finite tanh, plus or minus 1.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(std::tanh(scale * input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(InverseFisherTransform)
