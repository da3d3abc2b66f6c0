// Alligator: the jaw, teeth and lips lines, three smoothed averages of the median price.
#include "kind.hpp"
#include "tarvex/indicators/alligator_lines.hpp"
#include "tarvex/indicators/median_price.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Reduces each candle to its median price, steps three averages with it and publishes them as one
// set, with the jaw also returned as the value. The averages live in lines and persist between
// updates, while published holds only the result of the latest call.
class Alligator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // jaw, teeth, lips
    AlligatorLines lines;
    NamedOutputs<3> published{{"jaw", "teeth", "lips"}};

    static std::expected<Alligator, IndicatorError> create(uint64_t jaw, uint64_t teeth, uint64_t lips) {
        auto lines = AlligatorLines::create(jaw, teeth, lips);
        if (!lines) return std::unexpected(lines.error());
        Alligator alligator;
        alligator.lines = std::move(*lines);
        return alligator;
    }

    // An input without a candle changes nothing but empties the outputs.
    std::optional<double> update(const IndicatorInput& input) override {
        // Emptied first so that no early return leaves the previous candle's lines on show.
        published.clear();
        if (!input.candle) return std::nullopt;
        const auto triple = alligator_lines_step(lines, median_price(*input.candle));
        // The averages have already taken in this candle when the check runs, so a withheld result
        // still counts towards later ones.
        if (!triple || !std::isfinite(triple->jaw) || !std::isfinite(triple->teeth) || !std::isfinite(triple->lips))
            return std::nullopt;
        published.publish({triple->jaw, triple->teeth, triple->lips});
        return triple->jaw;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(lines.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Alligator)
