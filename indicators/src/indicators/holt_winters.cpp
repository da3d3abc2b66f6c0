// HoltWinters: double exponential smoothing of a level and a trend; the value is the one-step
// forecast.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Forecasts the next price as level plus trend, both smoothed recursively. The first finite price
// is stored, the second seeds the state and gives the first value, and later prices blend into it.
// Non-finite prices change nothing.
class HoltWinters final : public Indicator {
public:
    using Params = ParamList<Real, Real>;  // alpha, beta
    struct LevelTrend {
        double level = 0.0;
        double trend = 0.0;
    };
    // Empty until the second finite price, which is how update tells seeding from smoothing.
    std::optional<LevelTrend> smoothed;
    std::optional<double> first;
    double alpha = 0.0;
    double beta = 0.0;

    static std::expected<HoltWinters, IndicatorError> create(double alpha, double beta) {
        // Written so that NaN fails too.
        if (!(alpha > 0.0 && alpha <= 1.0)) return std::unexpected(IndicatorError::invalid_period("HoltWinters alpha must be in (0.0, 1.0]"));
        if (!(beta > 0.0 && beta <= 1.0)) return std::unexpected(IndicatorError::invalid_period("HoltWinters beta must be in (0.0, 1.0]"));
        HoltWinters hw;
        hw.alpha = alpha;
        hw.beta = beta;
        return hw;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        if (!first) {
            first = x;
            return std::nullopt;
        }
        if (!smoothed) {
            // Prices 10 then 12 seed level 12 and trend 2, so the first forecast is 14.
            smoothed = LevelTrend{x, x - *first};
        } else {
            // The old forecast is the prior: with alpha 0.5, price 15 against forecast 14 gives
            // level 14.5.
            const double level = x * alpha + (smoothed->level + smoothed->trend) * (1 - alpha);
            // Needs the previous level, so it must run before the level is overwritten; with beta
            // 0.5 the trend becomes 1 + 0.5 * 2.5 = 2.25.
            smoothed->trend = smoothed->trend * (1 - beta) + beta * (level - smoothed->level);
            smoothed->level = level;
        }
        return only_finite(smoothed->level + smoothed->trend);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HoltWinters)
