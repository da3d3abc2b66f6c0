// Mfi: the money flow index, the share of the last n candles' typical-price flow that rose, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class Mfi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_tp;
    WindowSum positive;  // each rebuilt every n candles
    WindowSum negative;

    static std::expected<Mfi, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Mfi mfi;
        mfi.positive = WindowSum(n, n);
        mfi.negative = WindowSum(n, n);
        return mfi;
    }

    // The sums are tested against 0 as they read while the window holds no flow of their side,
    // not with the residue of flows that have left.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double tp = typical_price(*input.candle);
        if (!prev_tp) {
            prev_tp = tp;
            return std::nullopt;
        }
        const double flow = tp * input.candle->volume;
        positive.push(tp > *prev_tp ? flow : 0.0);
        negative.push(tp < *prev_tp ? flow : 0.0);
        prev_tp = tp;
        if (!positive.full()) return std::nullopt;
        const double p = positive.for_zero_test();
        const double n = negative.for_zero_test();
        if (n == 0.0) return p == 0.0 ? 50.0 : 100.0;
        return only_finite(100.0 - 100.0 / (1.0 + p / n));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(positive.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Mfi)
