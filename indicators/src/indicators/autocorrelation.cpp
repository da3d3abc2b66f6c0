// Autocorrelation: the sample autocorrelation of the last n prices at a fixed lag.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/value_window.hpp"

namespace tarvex::indicators {

class Autocorrelation final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, lag
    ValueWindow window;
    uint64_t lag = 0;

    // No zero or MAX_PERIOD test of its own: a lag of at least 1 below the period bounds both.
    static std::expected<Autocorrelation, IndicatorError> create(uint64_t n, uint64_t lag) {
        if (lag == 0) return std::unexpected(IndicatorError::invalid_period("autocorrelation lag must be >= 1"));
        if (n <= lag) return std::unexpected(IndicatorError::invalid_period("autocorrelation needs period > lag"));
        Autocorrelation kind;
        kind.window = ValueWindow(n);
        kind.lag = lag;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!window.push(input.price)) return std::nullopt;
        const double mean = window.mean();
        double den = -0.0;
        window.values().for_each([&](double y) { den += (y - mean) * (y - mean); });
        if (den == 0.0) return 0.0;
        double num = -0.0;
        const size_t pairs = window.size() - lag;
        for (size_t i = 0; i < pairs; ++i) num += (window[i] - mean) * (window[i + lag] - mean);
        return only_finite(num / den);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Autocorrelation)
