#pragma once
// The message of a factory failure, for comparing texts in tests.
#include <string>
#include <variant>

#include "tarvex/model/terminal_error.hpp"

namespace tarvex::indicators::testing {

inline std::string config_text(const model::TerminalError& error) {
    if (const auto* config = std::get_if<model::TerminalError::Config>(&error.value())) return config->text;
    return "<not a Config error: " + error.debug() + ">";
}

}  // namespace tarvex::indicators::testing
