// BomarBands: the mean of the last n prices with bands at the distance from it, relative to the
// mean, within which the fraction `coverage` of the window lies.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/band_lines.hpp"
#include "tarvex/indicators/relative_deviations.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class BomarBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, coverage
    // Up to this length the window keeps no ascending copy: sorting the few deviations costs less
    // than keeping the values ordered on every push.
    static constexpr uint64_t LONGEST_SORTED_AFRESH = 31;

    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    SortedWindow window;  // ascending only for windows longer than LONGEST_SORTED_AFRESH
    std::vector<double> scratch;  // the relative deviations, room for n
    uint64_t period = 0;
    double coverage = 0.0;

    static std::expected<BomarBands, IndicatorError> create(uint64_t n, double coverage) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (!(std::isfinite(coverage) && coverage > 0.0 && coverage <= 1.0))
            return std::unexpected(
                IndicatorError::invalid_parameter("bomar bands coverage must be a finite value in (0.0, 1.0]"));
        BomarBands kind;
        kind.window = SortedWindow(n);
        kind.scratch.reserve(n);
        kind.period = n;
        kind.coverage = coverage;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        const bool keeps_order = period > LONGEST_SORTED_AFRESH;
        if (keeps_order) window.push(input.price);
        else window.push_unordered(input.price);
        if (!window.is_full()) return std::nullopt;
        const double mean = sum_from_negative_zero(window.arrival()) / static_cast<double>(period);
        if (keeps_order) relative_deviations_merged(window.sorted(), mean, scratch);
        else relative_deviations_sorted(window.arrival(), mean, scratch);
        return publish_band(latest, mean, std::fabs(mean) * interpolated_quantile(scratch, coverage));
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BomarBands)
