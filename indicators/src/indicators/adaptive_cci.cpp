// AdaptiveCci: the commodity channel index around an adaptive mean, which starts as the mean of
// the first full window and then moves towards each typical price by a factor that follows the
// efficiency of the window's path.
#include "kind.hpp"
#include "tarvex/indicators/cci_kernel.hpp"
#include "tarvex/indicators/efficiency_factor.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class AdaptiveCci final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period, at least 2
    std::optional<double> mean;
    Ring<double> typical;  // the last n typical prices
    uint64_t n = 0;

    static std::expected<AdaptiveCci, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("adaptive CCI needs period >= 2"));
        AdaptiveCci cci;
        cci.typical = Ring<double>(n);
        cci.n = n;
        return cci;
    }

    // The path of the window, |x1 - x0| + ... + |x(n-1) - x(n-2)|, summed in that order from +0.0.
    double path() const {
        double sum = 0.0;
        for (size_t i = 1; i < typical.size(); ++i) sum = sum + std::fabs(typical[i] - typical[i - 1]);
        return sum;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double tp = typical_price(*input.candle);
        typical.push_evicting(tp);
        if (!typical.full()) return std::nullopt;
        const double sc = efficiency_factor(std::fabs(tp - typical.front()), path());
        // The first mean is the window's own: a window of one price has that price as its mean.
        mean = mean ? *mean + sc * (tp - *mean) : window_mean(typical);
        const double md = mean_deviation(typical, *mean);
        if (!(md > 0.0)) return 0.0;
        return only_finite((tp - *mean) / (md * CCI_SCALE));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdaptiveCci)
