// PainIndex: the mean fall of the last n prices below their running peak, as a fraction of the
// peak.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

#include <limits>

namespace tarvex::indicators {

class PainIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> window;

    static std::expected<PainIndex, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        PainIndex kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        double peak = -std::numeric_limits<double>::infinity();
        double sum = -0.0;
        window.for_each([&](double v) {
            peak = v > peak ? v : peak;
            // Values under a peak of zero or below add nothing but still count in n.
            if (peak > 0.0) sum += (peak - v) / peak;
        });
        return only_finite(sum / static_cast<double>(window.size()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PainIndex)
