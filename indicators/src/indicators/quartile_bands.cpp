// QuartileBands: the upper quartile, the median and the lower quartile of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class QuartileBands final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    SortedWindow window;

    static std::expected<QuartileBands, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        QuartileBands kind;
        kind.window = SortedWindow(n);
        return kind;
    }

    // The middle is the interpolated quantile at 0.5, like the quartiles.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        return publish_if_finite(latest, {window.quantile(0.75), window.quantile(0.5), window.quantile(0.25)});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return window.capacity(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(QuartileBands)
