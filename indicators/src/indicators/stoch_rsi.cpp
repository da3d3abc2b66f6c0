// StochRsi: the stochastic oscillator of the relative strength index, the position of the index
// within its range over the last k values, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class StochRsi final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // RSI period r, stochastic period k
    RsiState rsi;
    Ring<double> window;  // the last k index values
    uint64_t r = 0;
    uint64_t k = 0;

    static std::expected<StochRsi, IndicatorError> create(uint64_t r, uint64_t k) {
        if (r == 0 || k == 0) return std::unexpected(IndicatorError::zero_period());
        auto rsi = RsiState::create(r);
        if (!rsi) return std::unexpected(rsi.error());
        StochRsi stoch;
        stoch.rsi = std::move(*rsi);
        stoch.window = Ring<double>(k);
        stoch.r = r;
        stoch.k = k;
        return stoch;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto index = rsi_update(rsi, input.price);
        if (!index) return std::nullopt;
        window.push_evicting(*index);
        if (!window.full()) return std::nullopt;
        const auto [hi, lo] = window_extremes(window);
        if (hi - lo == 0.0) return 50.0;
        return only_finite(((*index - lo) * 100.0) / (hi - lo));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(r + k); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StochRsi)
