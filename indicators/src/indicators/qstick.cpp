// Qstick: the simple mean of the last n candle bodies, close less open.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"

namespace tarvex::indicators {

// Averages candle bodies over a window held by an ExactSma. create passes the period straight to
// ExactSma::create and returns its error unchanged; update turns each candle into one signed body
// for that mean, and an input without a candle leaves the mean as it was.
class Qstick final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ExactSma mean;

    static std::expected<Qstick, IndicatorError> create(uint64_t n) {
        auto mean = ExactSma::create(n);
        if (!mean) return std::unexpected(mean.error());
        Qstick q;
        q.mean = std::move(*mean);
        return q;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        // The sign is kept: open 10, close 12 adds 2, while open 10, close 9 adds -1.
        return only_finite(exact_sma_update(mean, input.candle->close - input.candle->open));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(mean.sma.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Qstick)
