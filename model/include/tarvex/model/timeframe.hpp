#pragma once
#include <cstdint>
#include <expected>
#include <string_view>

#include "tarvex/model/terminal_error.hpp"

namespace tarvex::model {

// "1m" -> 60000. A count and a unit of s, m, h or d; failures are TerminalError::Config.
std::expected<int64_t, TerminalError> parse_timeframe(std::string_view text);

}  // namespace tarvex::model
