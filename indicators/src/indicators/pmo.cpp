// Pmo: the price momentum oscillator, the one-step rate of change smoothed by the factor 2 / p1,
// times 10, smoothed again by 2 / p2; each stage starts from its first input.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Pmo final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // smoothing periods p1 and p2, both at least 2
    std::optional<double> previous;
    EmaStage first;   // factor 2 / p1, seeded by one input
    EmaStage second;  // factor 2 / p2
    uint64_t p1 = 0;
    uint64_t p2 = 0;

    // A stage seeded by its first input: the exponential form with a seed count of 1.
    static EmaStage stage(uint64_t p) {
        const double alpha = 2.0 / static_cast<double>(p);
        return EmaStage::with_factor(1, alpha, 1.0 - alpha);
    }

    // No upper bound: the reader caps the periods at 1,000,000. For periods of 2 or more the
    // factor lies in (0, 1].
    static std::expected<Pmo, IndicatorError> create(uint64_t p1, uint64_t p2) {
        if (p1 == 0 || p2 == 0) return std::unexpected(IndicatorError::zero_period());
        if (p1 < 2 || p2 < 2)
            return std::unexpected(IndicatorError::invalid_period("PMO smoothing periods must be >= 2"));
        Pmo pmo;
        pmo.first = stage(p1);
        pmo.second = stage(p2);
        pmo.p1 = p1;
        pmo.p2 = p2;
        return pmo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto p = std::exchange(previous, x);
        if (!p) return std::nullopt;
        const double roc = *p == 0.0 ? 0.0 : ((x / *p) + (-1.0)) * 100.0;
        if (!std::isfinite(roc)) return std::nullopt;
        const double v = *ema_update(first, roc) * 10.0;
        if (!std::isfinite(v)) return std::nullopt;
        return only_finite(ema_update(second, v));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Pmo)
