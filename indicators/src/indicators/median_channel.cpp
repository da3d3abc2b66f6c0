// MedianChannel: the median of the last n prices with bands a multiple of their median absolute
// deviation away (no scale factor).
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/band_lines.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class MedianChannel final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    SortedWindow window;
    std::vector<double> scratch;  // the deviations, room for n
    double mult = 0.0;

    static std::expected<MedianChannel, IndicatorError> create(uint64_t n, double mult) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (auto ok = check_multiplier(mult); !ok) return std::unexpected(ok.error());
        MedianChannel kind;
        kind.window = SortedWindow(n);
        kind.scratch.reserve(n);
        kind.mult = mult;
        return kind;
    }

    // Both medians are interpolated quantiles at 0.5.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        const double m = window.quantile(0.5);
        median_abs_deviation(window.sorted(), m, scratch);
        return publish_band(latest, m, interpolated_quantile(scratch, 0.5) * mult);
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return window.capacity(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MedianChannel)
