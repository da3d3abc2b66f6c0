// Equivolume: the candle's high-low range with its volume relative to the mean volume as width.
#include "kind.hpp"
#include "tarvex/indicators/volume_bar.hpp"

namespace tarvex::indicators {

class Equivolume final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period of the mean volume
    static constexpr std::array<std::string_view, 2> NAMES = {"height", "width"};
    VolumeBar bar;

    static std::expected<Equivolume, IndicatorError> create(uint64_t n) {
        auto bar = VolumeBar::create(n);
        if (!bar) return std::unexpected(bar.error());
        Equivolume kind;
        kind.bar = std::move(*bar);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        return bar.update(NAMES, c.high - c.low, c.volume);
    }
    IndicatorOutputs outputs() const override { return bar.outputs(); }
    size_t warmup() const override { return bar.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Equivolume)
