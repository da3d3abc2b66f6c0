#pragma once
// Market profiles: a market's activity spread over price levels (over a rolling window of
// candles) or over calendar slots (over the life of the state). A market state keeps one
// TrackedProfile per requested profile; every input record goes to every profile, and an input
// with a closed candle may replace the kept output. Profiles read only the input's candle.
//
// How the terminal drives them:
//   build_tracked_profiles(config.profiles)       at construction (to validate) and per new state
//   for (TrackedProfile& p : state.profiles)      on every input, after the tracked indicators
//       p.update(input);
//   p.label, p.output (none until the first one)  what the Profile panel copies
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::indicators {

// Frames write "bins" always and "price_low", "price_high" only when present.
struct ProfileOutput {
    std::optional<double> price_low;   // price profiles only
    std::optional<double> price_high;  // price profiles only
    std::vector<double> bins;          // lowest price or earliest slot first

    friend bool operator==(const ProfileOutput&, const ProfileOutput&) = default;
};

// The names build_profile accepts, exact and case-sensitive, ascending by byte value (the
// ListIndicators reply shows them with their example parameters from catalogue.hpp's
// profile_kinds()).
inline constexpr std::array<std::string_view, 6> PROFILE_KIND_NAMES = {
    "DayOfWeekProfile", "IntradayVolatilityProfile", "TimeOfDayReturnProfile",
    "TpoProfile",       "VolumeByTimeProfile",       "VolumeProfile",
};

class Profile {
public:
    virtual ~Profile() = default;

    // Folds the input's candle into the state. When the candle yields an output, writes it into
    // `out` (reusing its storage) and returns true; otherwise (no candle, still warming up)
    // returns false and leaves `out` untouched.
    virtual bool update(const IndicatorInput& input, ProfileOutput& out) = 0;
    // Candles needed before the first output: the window for VolumeProfile and TpoProfile, 1 for
    // VolumeByTimeProfile, 2 for the others.
    virtual size_t warmup() const = 0;
};

using ProfileBox = std::unique_ptr<Profile>;

// The output one input yields, as a fresh record. A convenience for one-off callers and tests.
std::optional<ProfileOutput> update_profile(Profile& profile, const IndicatorInput& input);

struct TrackedProfile {
    std::optional<ProfileOutput> output;  // the latest output; none until the first
    std::string label;                    // indicator_label of its IndicatorSpec, e.g. "VolumeProfile(20,50)"
    ProfileBox profile;

    // One input: a new output replaces the kept one, otherwise the kept one stays.
    void update(const IndicatorInput& input);
};

// The kinds' constructors, with their own checks: a window or bin count of 0 is ZeroPeriod
// (no upper bound for the price profiles); a bucket count of 0 is ZeroPeriod and one above
// MAX_PERIOD is InvalidPeriod with MAX_PERIOD_TEXT.
std::expected<ProfileBox, IndicatorError> make_volume_profile(uint64_t window, uint64_t bins);
std::expected<ProfileBox, IndicatorError> make_tpo_profile(uint64_t window, uint64_t bins);
std::expected<ProfileBox, IndicatorError> make_volume_by_time_profile(uint64_t buckets, int32_t utc_offset_minutes);
std::expected<ProfileBox, IndicatorError> make_time_of_day_return_profile(uint64_t buckets,
                                                                         int32_t utc_offset_minutes);
std::expected<ProfileBox, IndicatorError> make_intraday_volatility_profile(uint64_t buckets,
                                                                          int32_t utc_offset_minutes);
ProfileBox make_day_of_week_profile(int32_t utc_offset_minutes);

// A profile from a kind name and its positional parameters (further parameters ignored).
// Failures are TerminalError::Config with the text read after "invalid config: ":
// "unknown profile: {kind}", the parameter readers' texts, or "{kind}: {IndicatorError}" such as
// "VolumeProfile: period must be greater than zero".
std::expected<ProfileBox, model::TerminalError> create_profile(std::string_view kind, std::span<const double> params);

// The tracked profile of one spec: its label first, then the profile, with no output yet. A
// reference, when given, shows only in the label.
std::expected<TrackedProfile, model::TerminalError> build_profile(const model::IndicatorSpec& spec);

// One tracked profile per IndicatorSpec, in order; the first failing one ends the work.
std::expected<std::vector<TrackedProfile>, model::TerminalError> build_tracked_profiles(
    std::span<const model::IndicatorSpec> specs);

}  // namespace tarvex::indicators
