// LinearRegression: the least-squares line through the last n prices, at the newest point.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/regression_kernel.hpp"

namespace tarvex::indicators {

// Returns the end point of a line fitted to the recent prices. All the regression state lives in
// line, which linreg_update advances with each price, and the result passes through only_finite.
class LinearRegression final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RegressionWindow line;

    static std::expected<LinearRegression, IndicatorError> create(uint64_t n) {
        auto line = RegressionWindow::create(n, "linear regression needs period >= 2");
        // The error is passed on unchanged, and the window is moved out only after this check.
        if (!line) return std::unexpected(line.error());
        LinearRegression kind;
        kind.line = std::move(*line);
        return kind;
    }

    // For prices 1, 2, 6 the line ends at 3 + 2.5 = 5.5, not at 6.
    std::optional<double> update(const IndicatorInput& input) override { return only_finite(linreg_update(line, input.price)); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(line.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LinearRegression)
