// IntradayMomentumIndex: the relative strength of the last n candle bodies, close against open,
// 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class IntradayMomentumIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PairWindow bodies;  // (up, down) of the last n candles

    static std::expected<IntradayMomentumIndex, IndicatorError> create(uint64_t n) {
        auto bodies = PairWindow::create(n);
        if (!bodies) return std::unexpected(bodies.error());
        IntradayMomentumIndex imi;
        imi.bodies = std::move(*bodies);
        return imi;
    }

    // The sums hold differences of prices and are never formed anew.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double d = input.candle->close - input.candle->open;
        const double up = d > 0.0 ? d : 0.0;
        const double down = d < 0.0 ? -d : 0.0;
        PairWindow& w = bodies;
        if (w.pairs.full()) {
            const auto [u, v] = w.pairs.pop();
            w.first_sum = w.first_sum - u;
            w.second_sum = w.second_sum - v;
        }
        w.pairs.push({up, down});
        w.first_sum = up + w.first_sum;
        w.second_sum = down + w.second_sum;
        if (!w.pairs.full()) return std::nullopt;
        const double total = w.first_sum + w.second_sum;
        if (total == 0.0) return 50.0;
        return only_finite((w.first_sum * 100.0) / total);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(bodies.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(IntradayMomentumIndex)
