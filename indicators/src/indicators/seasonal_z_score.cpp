// SeasonalZScore: the z-score of the candle-to-candle return of the close against the returns
// seen before at the same hour of the local day.
#include "kind.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/finite.hpp"

#include <array>

namespace tarvex::indicators {

class SeasonalZScore final : public Indicator {
public:
    using Params = ParamList<Signed32>;  // UTC offset in minutes
    static constexpr size_t HOURS = 24;

    std::optional<double> previous_close;
    std::array<uint64_t, HOURS> hour_count{};
    std::array<double, HOURS> hour_mean{};
    std::array<double, HOURS> hour_m2{};
    int32_t utc_offset_minutes = 0;

    static std::expected<SeasonalZScore, IndicatorError> create(int32_t utc_offset_minutes) {
        SeasonalZScore kind;
        kind.utc_offset_minutes = utc_offset_minutes;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        const std::optional<double> previous = std::exchange(previous_close, c);
        if (!previous) return std::nullopt;
        const double r = *previous == 0.0 ? 0.0 : c / *previous - 1.0;
        // The hour of the local day, 0 to 23 before the epoch as after it.
        const size_t h = time_of_day_bucket(local_seconds(input.candle->timestamp, utc_offset_minutes), HOURS);
        const uint64_t n = hour_count[h];
        const double mu = hour_mean[h];
        const double m2 = hour_m2[h];
        // The score reads the hour's statistics before this return joins them.
        double z = 0.0;
        if (n >= 2) {
            const double var = m2 / static_cast<double>(n - 1);
            if (var > 0.0) z = (r - mu) / std::sqrt(var);
        }
        const double delta = r - mu;
        hour_count[h] = n + 1;
        hour_mean[h] = mu + delta / static_cast<double>(n + 1);
        hour_m2[h] = m2 + delta * (r - hour_mean[h]);
        if (n < 2) return std::nullopt;
        return only_finite(z);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SeasonalZScore)
