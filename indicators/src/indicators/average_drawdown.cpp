// AverageDrawdown: the mean depth of the drawdown episodes of the last n prices, each episode a
// fall below a peak that ends when a price is back at or above it.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

#include <limits>

namespace tarvex::indicators {

class AverageDrawdown final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;

    static std::expected<AverageDrawdown, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        AverageDrawdown kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        double peak = -std::numeric_limits<double>::infinity();
        bool open = false;
        double start_peak = 0.0;
        double trough = 0.0;
        double depth_sum = -0.0;
        uint64_t episodes = 0;
        // An episode counts only when the peak it fell from is above zero.
        const auto count_open = [&] {
            if (open && start_peak > 0.0) {
                depth_sum += (start_peak - trough) / start_peak;
                ++episodes;
            }
        };
        window.for_each([&](double v) {
            if (v >= peak) {
                count_open();
                open = false;
                peak = v;
            } else if (!open) {
                open = true;
                start_peak = peak;
                trough = v;
            } else if (v < trough) {
                trough = v;
            }
        });
        count_open();
        if (episodes == 0) return 0.0;
        return only_finite(depth_sum / static_cast<double>(episodes));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AverageDrawdown)
