// Vidya: the variable index dynamic average, an exponential average whose factor is scaled by
// the magnitude of the Chande momentum of the prices.
#include "kind.hpp"
#include "tarvex/indicators/cmo_kernel.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Vidya final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // averaging period p, momentum period c
    CmoState momentum;
    std::optional<double> value;
    uint64_t p = 0;
    uint64_t c = 0;
    double alpha = 0.0;  // 2 / (p + 1)

    static std::expected<Vidya, IndicatorError> create(uint64_t p, uint64_t c) {
        if (p == 0 || c == 0) return std::unexpected(IndicatorError::zero_period());
        auto momentum = CmoState::create(c);
        if (!momentum) return std::unexpected(momentum.error());
        Vidya vidya;
        vidya.momentum = std::move(*momentum);
        vidya.p = p;
        vidya.c = c;
        vidya.alpha = 2.0 / (static_cast<double>(p) + 1.0);
        return vidya;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        const auto m = cmo_update(momentum, x);
        if (!m) return std::nullopt;
        const double k = (std::fabs(*m) / 100.0) * alpha;
        const double previous = value.value_or(x);
        const double next = x * k + (1 - k) * previous;
        value = next;
        return only_finite(next);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(c) + 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vidya)
