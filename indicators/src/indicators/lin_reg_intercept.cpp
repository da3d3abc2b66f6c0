// LinRegIntercept: the least-squares line through the last n prices, at the oldest point.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/regression_sums.hpp"

namespace tarvex::indicators {

// Reads the fitted line at its starting point instead of its end. create lets RegressionSums check
// the period and passes its error on; update pushes finite prices and returns nothing until the
// push reports a ready window.
class LinRegIntercept final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RegressionSums sums;

    static std::expected<LinRegIntercept, IndicatorError> create(uint64_t n) {
        auto sums = RegressionSums::create(n, "linear regression intercept needs period >= 2");
        if (!sums) return std::unexpected(sums.error());
        LinRegIntercept kind;
        kind.sums = std::move(*sums);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!sums.push(input.price)) return std::nullopt;
        // This is a point on the line, not the oldest price itself: prices 1, 2, 6 have slope 2.5
        // and mean 3, so the line starts at 0.5.
        return only_finite(sums.line().intercept);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LinRegIntercept)
