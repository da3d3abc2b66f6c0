// MassIndex: the sum over m candles of the ratio of a single to a double exponential smoothing of
// the high-low range.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class MassIndex final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // smoothing period, summing period
    WindowSum ratios;  // never rebuilt: a non-finite ratio stays in the sum
    EmaStage first;
    EmaStage second;
    uint64_t n = 0;
    uint64_t m = 0;

    // No MAX_PERIOD test on m: only direct construction reaches one above the factory's limit.
    static std::expected<MassIndex, IndicatorError> create(uint64_t n, uint64_t m) {
        if (n == 0 || m == 0) return std::unexpected(IndicatorError::zero_period());
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        MassIndex mi;
        mi.ratios = WindowSum(m, WindowSum::NEVER);
        mi.first = EmaStage::with_period(n);
        mi.second = EmaStage::with_period(n);
        mi.n = n;
        mi.m = m;
        return mi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double range = input.candle->high - input.candle->low;
        if (!std::isfinite(range)) return std::nullopt;
        const auto single = only_finite(ema_update(first, range));
        if (!single) return std::nullopt;
        const auto twice = ema_update(second, *single);
        if (!twice) return std::nullopt;
        ratios.push(*twice == 0.0 ? 1.0 : *single / *twice);
        if (!ratios.full()) return std::nullopt;
        return only_finite(ratios.sum());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(2 * n + m - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MassIndex)
