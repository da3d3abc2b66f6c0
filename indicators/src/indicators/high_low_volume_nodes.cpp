// HighLowVolumeNodes: the centres of the fullest and of the thinnest non-empty bin of the volume
// profile over the last candles.
#include "kind.hpp"
#include "tarvex/indicators/candle_profile.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Keeps a volume profile of the latest candles and searches its bins for two prices, the centre
// with the most volume and the one with the least above zero. Each candle passes through the
// profile first, which gives the price range once it can; the bins are then computed for that
// range and the two centres published together.
class HighLowVolumeNodes final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, bins
    CandleProfile profile;
    uint64_t period = 0;
    NamedOutputs<2> fields{{"hvn", "lvn"}};

    static std::expected<HighLowVolumeNodes, IndicatorError> create(uint64_t period, uint64_t bins) {
        if (auto ok = CandleProfile::check_window_and_bins(period, bins); !ok) return std::unexpected(ok.error());
        HighLowVolumeNodes kind;
        kind.profile = CandleProfile(period, bins);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing first means that an update without an answer leaves no levels of an earlier
        // candle behind.
        fields.clear();
        if (!input.candle) return std::nullopt;
        const std::optional<ProfileRange> window = profile.step(*input.candle);
        if (!window) return std::nullopt;
        const ProfileRange& range = *window;
        // A flat range has no bins to compare, so both nodes stay at its single price.
        double hvn = range.lo, lvn = range.lo;
        if (!range.flat) {
            const std::span<const double> bins = profile.volume_profile(range);
            const size_t high = CandleProfile::point_of_control(bins);
            // With no bin above zero the thinnest node is the fullest.
            size_t low = high;
            bool found = false;
            for (size_t i = 0; i < bins.size(); ++i) {
                // found lets the first non-empty bin replace the starting index whatever its
                // volume; after that the strict comparison keeps the lowest index among equals.
                // Bins of 5, 0, 2, 2 give low = 2: the empty bin is passed over and the last one
                // is not smaller.
                if (bins[i] > 0.0 && (!found || bins[i] < bins[low])) {
                    low = i;
                    found = true;
                }
            }
            hvn = range.centre(high);
            lvn = range.centre(low);
        }
        return publish_if_finite(fields, {hvn, lvn});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HighLowVolumeNodes)
