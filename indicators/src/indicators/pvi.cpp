// Pvi: the positive volume index, moved by the close's percent change on candles whose volume is
// above the previous candle's.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/volume_index.hpp"

namespace tarvex::indicators {

class Pvi final : public Indicator {
public:
    using Params = ParamList<>;
    VolumeIndexLine line;

    static std::expected<Pvi, IndicatorError> create() { return Pvi{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        return only_finite(line.step(c.close, c.volume, [](double v, double previous) { return v > previous; }));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Pvi)
