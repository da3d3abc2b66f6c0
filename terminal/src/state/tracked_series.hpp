#pragma once
// The market profiles and alternative-bar streams of one state, built from their specification
// lists: the one place where the terminal calls the library's profile and bar builders.
#include <expected>
#include <span>
#include <vector>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/profile.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::terminal {

std::expected<std::vector<indicators::TrackedProfile>, model::TerminalError> build_state_profiles(
    std::span<const model::IndicatorSpec> specs);
std::expected<std::vector<indicators::BarStream>, model::TerminalError> build_state_bars(
    std::span<const model::IndicatorSpec> specs);

}  // namespace tarvex::terminal
