// The profile factory: a profile kind name and positional parameters to a boxed profile, and
// the tracked profiles that market states keep.
#include <array>
#include <string>

#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/profile.hpp"
#include "tarvex/indicators/tracked.hpp"

namespace tarvex::indicators {
namespace {

using model::TerminalError;
using ProfileResult = std::expected<ProfileBox, TerminalError>;
using ProfileParams = std::span<const double>;

// A window length and a bin count.
template <std::expected<ProfileBox, IndicatorError> (*Make)(uint64_t, uint64_t)>
ProfileResult price_arm(std::string_view kind, ProfileParams params) {
    // Parameters are read in position order, so a bad window is reported before a bad bin count.
    const auto window = param_usize(params, 0, kind);
    if (!window) return std::unexpected(window.error());
    const auto bins = param_usize(params, 1, kind);
    if (!bins) return std::unexpected(bins.error());
    // Make reports an IndicatorError; this turns it into the TerminalError that the arms share,
    // with the kind at hand for the message.
    return prefix_kind_error(kind, Make(*window, *bins));
}

// A bucket count of the day and an offset from UTC in minutes.
template <std::expected<ProfileBox, IndicatorError> (*Make)(uint64_t, int32_t)>
ProfileResult time_of_day_arm(std::string_view kind, ProfileParams params) {
    const auto buckets = param_usize(params, 0, kind);
    if (!buckets) return std::unexpected(buckets.error());
    // Read as a signed number, since an offset west of UTC is negative.
    const auto offset = param_i32(params, 1, kind);
    if (!offset) return std::unexpected(offset.error());
    return prefix_kind_error(kind, Make(*buckets, *offset));
}

// Has no prefix_kind_error step because its maker returns a plain ProfileBox; reading the offset
// is what can fail here.
ProfileResult day_of_week_arm(std::string_view kind, ProfileParams params) {
    const auto offset = param_i32(params, 0, kind);
    if (!offset) return std::unexpected(offset.error());
    return make_day_of_week_profile(*offset);
}

// Ties a kind name to the function that builds it. The function takes the name as an argument, so
// one template can serve several kinds and still name the right one in its errors.
struct ProfileArm {
    std::string_view kind;
    ProfileResult (*build)(std::string_view kind, ProfileParams params);
};

// One row per profile kind, in the order of PROFILE_KIND_NAMES.
constexpr std::array<ProfileArm, PROFILE_KIND_NAMES.size()> PROFILE_ARMS = {{
    {"DayOfWeekProfile", day_of_week_arm},
    {"IntradayVolatilityProfile", time_of_day_arm<make_intraday_volatility_profile>},
    {"TimeOfDayReturnProfile", time_of_day_arm<make_time_of_day_return_profile>},
    {"TpoProfile", price_arm<make_tpo_profile>},
    {"VolumeByTimeProfile", time_of_day_arm<make_volume_by_time_profile>},
    {"VolumeProfile", price_arm<make_volume_profile>},
}};

// Compares the table with the public name list at compile time, so a row that is misnamed or out
// of order stops the build.
constexpr bool profile_arms_follow_names() {
    for (size_t i = 0; i < PROFILE_ARMS.size(); ++i)
        if (PROFILE_ARMS[i].kind != PROFILE_KIND_NAMES[i]) return false;
    return true;
}
static_assert(profile_arms_follow_names());

}  // namespace

// Starts from an empty output on each call and returns it only if the profile produced one;
// TrackedProfile::update is the variant that keeps the previous output.
std::optional<ProfileOutput> update_profile(Profile& profile, const IndicatorInput& input) {
    ProfileOutput out;
    if (!profile.update(input, out)) return std::nullopt;
    return out;
}

// Keeps the latest output across inputs that yield none. This relies on a profile returning false
// before it writes to the output, a rule that new profiles must follow too.
void TrackedProfile::update(const IndicatorInput& input) {
    if (output) {
        // Written in place only when there is a new output, so the old one stays otherwise.
        profile->update(input, *output);
        return;
    }
    // The first result is built aside, so that output stays empty while the profile is still
    // warming up.
    ProfileOutput first;
    if (profile->update(input, first)) output = std::move(first);
}

// Matches the name exactly, with no aliases. The arm receives the table's own copy of the name,
// and an unmatched name becomes a config error that quotes it.
std::expected<ProfileBox, TerminalError> create_profile(std::string_view kind, ProfileParams params) {
    for (const ProfileArm& arm : PROFILE_ARMS)
        if (arm.kind == kind) return arm.build(arm.kind, params);
    std::string text = "unknown profile: ";
    text += kind;
    return std::unexpected(TerminalError::config(std::move(text)));
}

// Only the kind and the parameters reach the profile; a reference in the spec shows in the label
// alone.
std::expected<TrackedProfile, TerminalError> build_profile(const model::IndicatorSpec& spec) {
    std::string label = indicator_label(spec);
    auto profile = create_profile(spec.kind, spec.params);
    if (!profile) return std::unexpected(std::move(profile.error()));
    TrackedProfile tracked;
    tracked.label = std::move(label);
    tracked.profile = std::move(*profile);
    return tracked;
}

// Keeps the order of the specs and is all or nothing: the first failure is returned and the
// profiles built so far are destroyed with the vector. No specs give an empty vector.
std::expected<std::vector<TrackedProfile>, TerminalError> build_tracked_profiles(
    std::span<const model::IndicatorSpec> specs) {
    std::vector<TrackedProfile> out;
    out.reserve(specs.size());
    for (const model::IndicatorSpec& spec : specs) {
        auto tracked = build_profile(spec);
        if (!tracked) return std::unexpected(std::move(tracked.error()));
        out.push_back(std::move(*tracked));
    }
    return out;
}

}  // namespace tarvex::indicators
