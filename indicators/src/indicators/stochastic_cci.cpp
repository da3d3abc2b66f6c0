// StochasticCci: the stochastic of the commodity channel index, where the newest index stands
// within the range of its last n values, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/cci_kernel.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class StochasticCci final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CciState cci;
    Ring<double> window;  // the last n index values
    uint64_t n = 0;

    static std::expected<StochasticCci, IndicatorError> create(uint64_t n) {
        auto cci = CciState::create(n);
        if (!cci) return std::unexpected(cci.error());
        StochasticCci s;
        s.cci = std::move(*cci);
        s.window = Ring<double>(n);
        s.n = n;
        return s;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto v = cci_update(cci, *input.candle);
        if (!v) return std::nullopt;
        window.push_evicting(*v);
        if (!window.full()) return std::nullopt;
        const auto [hi, lo] = window_extremes(window);
        if (hi - lo == 0.0) return 50.0;
        return only_finite(((*v - lo) / (hi - lo)) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(2 * n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StochasticCci)
