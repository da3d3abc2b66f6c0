// SinglePrints: how many price bins of the last candles' range exactly one candle touched.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/candle_profile.hpp"

namespace tarvex::indicators {

// Steps a rolling candle profile with each candle and, once it reports a price range, counts the
// bins whose tally is exactly one. The profile holds the window; the period is kept beside it only
// to report the warmup. Inputs without a candle leave the profile as it was.
class SinglePrints final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, bins
    CandleProfile profile;
    uint64_t period = 0;

    static std::expected<SinglePrints, IndicatorError> create(uint64_t period, uint64_t bins) {
        if (auto ok = CandleProfile::check_window_and_bins(period, bins); !ok) return std::unexpected(ok.error());
        SinglePrints kind;
        kind.profile = CandleProfile(period, bins);
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const std::optional<ProfileRange> window = profile.step(*input.candle);
        if (!window) return std::nullopt;
        const ProfileRange& range = *window;
        // A flat range has no height to split into bins, so it answers 0 before a count profile is
        // requested.
        if (range.flat) return 0.0;
        const std::span<const double> counts = profile.count_profile(range);
        // Empty bins and bins touched repeatedly are both left out: tallies 0, 1, 1, 3, 1 give 3.
        return static_cast<double>(std::ranges::count(counts, 1.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SinglePrints)
