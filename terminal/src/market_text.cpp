// Market texts of commands.
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {

std::expected<model::Symbol, TerminalError> parse_command_symbol(std::string_view text) {
    auto symbol = exchanges::split_symbol(text);
    // The splitter's error is turned into text and passed on as a command error, so callers handle
    // only one error type.
    if (!symbol) return std::unexpected(TerminalError::command(symbol.error().to_string()));
    return std::move(*symbol);
}

}  // namespace tarvex::terminal
