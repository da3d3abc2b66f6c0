// Stochastic: the fast stochastic %K, where the close stands within the range of the last k
// candles, with %D, the simple mean of the last d values of %K.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/extreme_queue.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class Stochastic final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // %K period k, %D period d
    // The highs and lows of the last k candles, candle t at slot t % k.
    std::vector<double> highs;
    std::vector<double> lows;
    ExtremeQueue highest;  // front: the candle with the highest high in the window
    ExtremeQueue lowest;   // front: the candle with the lowest low
    ExactSma percent_d;
    uint64_t k = 0;
    uint64_t d = 0;
    uint64_t counter = 0;  // the sequence number of the next candle
    NamedOutputs<2> published{{"k", "d"}};

    static std::expected<Stochastic, IndicatorError> create(uint64_t k, uint64_t d) {
        if (k == 0 || d == 0) return std::unexpected(IndicatorError::zero_period());
        auto mean = ExactSma::create(d);
        if (!mean) return std::unexpected(mean.error());
        Stochastic s;
        s.highs.assign(k, 0.0);
        s.lows.assign(k, 0.0);
        s.highest = ExtremeQueue(k);
        s.lowest = ExtremeQueue(k);
        s.percent_d = std::move(*mean);
        s.k = k;
        s.d = d;
        return s;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const uint64_t t = counter++;
        const uint64_t start = t < k - 1 ? 0 : t - (k - 1);
        highest.drop_before(start);
        lowest.drop_before(start);
        // Of equal highs or lows only the newest candle stays a candidate.
        highest.push(t, [&](uint64_t e) { return highs[e % k] <= c.high; });
        lowest.push(t, [&](uint64_t e) { return lows[e % k] >= c.low; });
        highs[t % k] = c.high;
        lows[t % k] = c.low;
        if (counter < k) return std::nullopt;
        const double hh = highs[highest.front() % k];
        const double ll = lows[lowest.front() % k];
        const double percent_k = hh - ll == 0.0 ? 50.0 : ((c.close - ll) * 100.0) / (hh - ll);
        // %K enters the mean from the first full window on, even while %D is still forming.
        const auto mean = exact_sma_update(percent_d, percent_k);
        if (!mean || !std::isfinite(percent_k) || !std::isfinite(*mean)) return std::nullopt;
        published.publish({percent_k, *mean});
        return percent_k;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(k + d - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Stochastic)
