// TtmTrend: +1 while the close stands above the simple mean of the last n candle midpoints, else
// -1 (a close on the mean reads -1).
#include "kind.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/median_price.hpp"

namespace tarvex::indicators {

class TtmTrend final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ExactSma mean;

    static std::expected<TtmTrend, IndicatorError> create(uint64_t n) {
        auto mean = ExactSma::create(n);
        if (!mean) return std::unexpected(mean.error());
        TtmTrend t;
        t.mean = std::move(*mean);
        return t;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto average = exact_sma_update(mean, median_price(*input.candle));
        if (!average) return std::nullopt;
        return input.candle->close > *average ? 1.0 : -1.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(mean.sma.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TtmTrend)
