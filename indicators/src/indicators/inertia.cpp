// Inertia: the value at the newest point of the least-squares line through the last q values of
// the relative volatility index of the closes, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/regression_kernel.hpp"
#include "tarvex/indicators/rvi_kernel.hpp"

namespace tarvex::indicators {

class Inertia final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // RVI period r, regression period q
    static constexpr std::string_view TOO_SHORT = "linear regression needs period >= 2";
    RviVolatilityState volatility;
    RegressionWindow line;
    uint64_t r = 0;
    uint64_t q = 0;

    // The RVI period's rules (zero, the maximum, then 1) come before the regression period's.
    static std::expected<Inertia, IndicatorError> create(uint64_t r, uint64_t q) {
        if (r == 0 || q == 0) return std::unexpected(IndicatorError::zero_period());
        auto volatility = RviVolatilityState::create(r);
        if (!volatility) return std::unexpected(volatility.error());
        auto line = RegressionWindow::create(q, TOO_SHORT);
        if (!line) return std::unexpected(line.error());
        Inertia inertia;
        inertia.volatility = std::move(*volatility);
        inertia.line = std::move(*line);
        inertia.r = r;
        inertia.q = q;
        return inertia;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto v = rvi_volatility_update(volatility, input.candle->close);
        if (!v) return std::nullopt;
        return only_finite(linreg_update(line, *v));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(q + 2 * r - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Inertia)
