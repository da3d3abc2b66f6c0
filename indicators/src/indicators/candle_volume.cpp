// CandleVolume: the candle's body with its volume relative to the mean volume as width.
#include "kind.hpp"
#include "tarvex/indicators/volume_bar.hpp"

namespace tarvex::indicators {

// Passes each candle's signed body and its volume to a shared VolumeBar, which also supplies the
// outputs and the warmup. This class adds only the choice of the body as the first value and the
// names of the two outputs.
class CandleVolume final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period of the mean volume
    static constexpr std::array<std::string_view, 2> NAMES = {"body", "width"};
    VolumeBar bar;

    static std::expected<CandleVolume, IndicatorError> create(uint64_t n) {
        auto bar = VolumeBar::create(n);
        // An error from VolumeBar::create is handed on unchanged, so the period has no check of
        // its own here.
        if (!bar) return std::unexpected(bar.error());
        CandleVolume kind;
        kind.bar = std::move(*bar);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // An input without a candle returns before bar is touched.
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        return bar.update(NAMES, c.close - c.open, c.volume);
    }
    IndicatorOutputs outputs() const override { return bar.outputs(); }
    size_t warmup() const override { return bar.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CandleVolume)
