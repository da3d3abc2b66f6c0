// OmegaRatio: the gains of the last n candle-to-candle returns of the close above a threshold over
// their shortfalls below it.
#include "kind.hpp"
#include "tarvex/indicators/close_returns.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class OmegaRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, threshold return
    CloseReturnSource source;
    Ring<double> returns;
    double threshold = 0.0;

    static std::expected<OmegaRatio, IndicatorError> create(uint64_t n, double threshold) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        OmegaRatio kind;
        kind.returns = std::move(*window);
        kind.threshold = threshold;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input);
        if (!r) return std::nullopt;
        returns.push_evicting(*r);
        if (!returns.full()) return std::nullopt;
        double gains = -0.0;
        double losses = -0.0;
        returns.for_each([&](double ret) {
            const double d = ret - threshold;
            if (d >= 0.0) gains += d;
            else if (d < 0.0) losses += -d;
        });
        // A flat window at the threshold reads 1; gains without any shortfall have no ratio.
        if (losses == 0.0) return gains == 0.0 ? std::optional<double>(1.0) : std::nullopt;
        return only_finite(gains / losses);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OmegaRatio)
