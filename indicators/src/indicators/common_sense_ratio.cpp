// CommonSenseRatio: the profit factor of the last n per-step returns times their tail ratio.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class CommonSenseRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    // A window without losses reads 0 whatever its order, so the ascending values are dropped
    // while there is none and sorted anew when a loss returns.
    SortedWindow window;
    bool sorted_valid = true;

    static std::expected<CommonSenseRatio, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("common sense ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        CommonSenseRatio kind;
        kind.window = SortedWindow(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double r = input.price;
        if (!std::isfinite(r)) return std::nullopt;
        if (sorted_valid) window.push(r);
        else window.push_unordered(r);
        if (!window.is_full()) return std::nullopt;
        double gains = -0.0;
        double losses = -0.0;
        window.arrival().for_each([&](double v) {
            gains += v > 0.0 ? v : 0.0;
            losses += -v > 0.0 ? -v : 0.0;
        });
        if (!(losses > 0.0)) {
            sorted_valid = false;
            return 0.0;
        }
        if (!sorted_valid) {
            window.restore_order();
            sorted_valid = true;
        }
        const double lower = window.quantile(0.05);
        if (lower == 0.0) return 0.0;
        const double upper = window.quantile(0.95);
        return only_finite((gains / losses) * (upper / std::fabs(lower)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CommonSenseRatio)
