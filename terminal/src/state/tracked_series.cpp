// While the library's profile and bar kinds are still being built, no kind name is known here:
// a list builds only when it is empty, and the first specification is refused with the
// library's own texts.
#include "state/tracked_series.hpp"

namespace tarvex::terminal {

std::expected<std::vector<indicators::TrackedProfile>, model::TerminalError> build_state_profiles(
    std::span<const model::IndicatorSpec> specs) {
    if (!specs.empty()) return std::unexpected(model::TerminalError::config("unknown profile: " + specs.front().kind));
    return std::vector<indicators::TrackedProfile>{};
}

std::expected<std::vector<indicators::BarStream>, model::TerminalError> build_state_bars(
    std::span<const model::IndicatorSpec> specs) {
    if (!specs.empty()) return std::unexpected(model::TerminalError::config("unknown bar type: " + specs.front().kind));
    return std::vector<indicators::BarStream>{};
}

}  // namespace tarvex::terminal
