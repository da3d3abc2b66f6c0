// YangZhangVolatility: annualised volatility in percent combining the overnight returns, the
// open-to-close returns and the Rogers-Satchell terms of the last n candles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/range_volatility.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class YangZhangVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, periods per year
    std::optional<double> prev_close;
    ShiftedPowerSums<> overnight;
    ShiftedPowerSums<> open_close;
    WindowSum rs_terms;  // never rebuilt, except after it has become non-finite
    uint64_t n = 0;
    uint64_t annualisation = 0;
    double k = 0.0;

    static std::expected<YangZhangVolatility, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        if (n == 0 || annualisation == 0) return std::unexpected(IndicatorError::zero_period());
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("Yang-Zhang period must be >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        YangZhangVolatility yz;
        yz.overnight = ShiftedPowerSums<>(n);
        yz.open_close = ShiftedPowerSums<>(n);
        yz.rs_terms = WindowSum(n, WindowSum::NEVER);
        yz.n = n;
        yz.annualisation = annualisation;
        const double nf = static_cast<double>(n);
        yz.k = 0.34 / ((nf + 1.0) / (nf - 1.0) + 1.34);
        return yz;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto before = std::exchange(prev_close, c.close);
        if (!before) return std::nullopt;
        const double previous = *before;
        const double rs = rogers_satchell_term(c.open, c.high, c.low, c.close);
        // The two return series are pushed in step, so they are re-anchored together.
        overnight.push(std::log(c.open / previous));
        open_close.push(std::log(c.close / c.open));
        rs_terms.evict();
        // A price of 0 puts an infinity into the sum of the terms; once it has left, inf - inf
        // would stay NaN for ever, so a non-finite sum is formed anew on each re-anchoring.
        if (overnight.pushes_since_reanchor() == 0 && !std::isfinite(rs_terms.sum())) rs_terms.rebuild();
        rs_terms.append(rs);
        if (!overnight.full()) return std::nullopt;

        const double rs_mean = rs_terms.sum() / static_cast<double>(n);
        double variance = (overnight.sample_variance() + k * open_close.sample_variance()) +
                          (rs_mean < 0.0 ? 0.0 : rs_mean) * (1.0 - k);
        if (variance < 0.0) variance = 0.0;
        return only_finite(std::sqrt(static_cast<double>(annualisation)) * std::sqrt(variance) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(YangZhangVolatility)
