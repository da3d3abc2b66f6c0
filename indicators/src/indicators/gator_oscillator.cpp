// GatorOscillator: the distances between the Alligator's jaw and teeth (upper, never negative)
// and between its teeth and lips (lower, never positive).
#include "kind.hpp"
#include "tarvex/indicators/alligator_lines.hpp"
#include "tarvex/indicators/median_price.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class GatorOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // jaw, teeth, lips
    AlligatorLines lines;
    NamedOutputs<2> published{{"upper", "lower"}};

    static std::expected<GatorOscillator, IndicatorError> create(uint64_t jaw, uint64_t teeth, uint64_t lips) {
        auto lines = AlligatorLines::create(jaw, teeth, lips);
        if (!lines) return std::unexpected(lines.error());
        GatorOscillator gator;
        gator.lines = std::move(*lines);
        return gator;
    }

    // An input without a candle changes nothing but empties the outputs.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const auto triple = alligator_lines_step(lines, median_price(*input.candle));
        if (!triple) return std::nullopt;
        const double jaw_teeth = triple->jaw - triple->teeth;
        const double teeth_lips = triple->teeth - triple->lips;
        if (!std::isfinite(jaw_teeth) || !std::isfinite(teeth_lips)) return std::nullopt;
        const double upper = std::fabs(jaw_teeth);
        published.publish({upper, -std::fabs(teeth_lips)});
        return upper;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(lines.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GatorOscillator)
