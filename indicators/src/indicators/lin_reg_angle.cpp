// LinRegAngle: the slope of the least-squares line through the last n prices, as an angle in degrees.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/regression_sums.hpp"

namespace tarvex::indicators {

// Keeps regression sums over a window of prices and converts the slope of the fitted line to
// degrees. update pushes each finite price into sums and reads the line only when the push reports
// that it is ready.
class LinRegAngle final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RegressionSums sums;

    static std::expected<LinRegAngle, IndicatorError> create(uint64_t n) {
        auto sums = RegressionSums::create(n, "linear regression slope needs period >= 2");
        if (!sums) return std::unexpected(sums.error());
        LinRegAngle kind;
        kind.sums = std::move(*sums);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // A non-finite price is dropped before the push, so it never enters the sums.
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!sums.push(input.price)) return std::nullopt;
        // The factor turns radians into degrees: a slope of 1 per input gives 45, and a falling
        // line gives a negative angle.
        return only_finite(std::atan(sums.line().slope) * 57.29577951308232);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LinRegAngle)
