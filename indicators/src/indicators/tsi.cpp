// Tsi: the true strength index, the doubly smoothed price change over the doubly smoothed
// absolute change, x 100.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Tsi final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // first smoothing p1, second smoothing p2
    std::optional<double> previous;
    EmaStage change_first;      // A1, period p1
    EmaStage change_second;     // A2, period p2
    EmaStage magnitude_first;   // B1, period p1
    EmaStage magnitude_second;  // B2, period p2
    uint64_t p1 = 0;
    uint64_t p2 = 0;

    static std::expected<Tsi, IndicatorError> create(uint64_t p1, uint64_t p2) {
        if (p1 == 0 || p2 == 0) return std::unexpected(IndicatorError::zero_period());
        for (const uint64_t length : {p1, p2})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        Tsi tsi;
        tsi.change_first = tsi.magnitude_first = EmaStage::with_period(p1);
        tsi.change_second = tsi.magnitude_second = EmaStage::with_period(p2);
        tsi.p1 = p1;
        tsi.p2 = p2;
        return tsi;
    }

    // Both chains are fed at every change; a stage without a finite value stops its own chain.
    static bool smooth(EmaStage& first, EmaStage& second, double x, double& value) {
        double a = 0.0;
        return chain_step(first, x, a) && chain_step(second, a, value);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto p = std::exchange(previous, x);
        if (!p) return std::nullopt;
        const double m = x - *p;
        if (!std::isfinite(m)) return std::nullopt;
        double numerator = 0.0;
        double denominator = 0.0;
        const bool has_numerator = smooth(change_first, change_second, m, numerator);
        const bool has_denominator = smooth(magnitude_first, magnitude_second, std::fabs(m), denominator);
        if (!has_numerator || !has_denominator) return std::nullopt;
        if (denominator == 0.0) return 0.0;
        return only_finite((numerator * 100.0) / denominator);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(p1 + p2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tsi)
