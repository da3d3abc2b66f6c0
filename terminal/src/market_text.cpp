// Market texts of commands and live source specifications.
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {
namespace {

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::optional<model::Symbol> split_market_text(std::string_view text) {
    const size_t at = text.find_first_of("-/");
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return std::nullopt;
    return model::Symbol{upper_ascii(text.substr(0, at)), upper_ascii(text.substr(at + 1))};
}

std::string invalid_symbol_text(std::string_view text) {
    std::string out = "invalid symbol: ";
    out += text;
    return out;
}

std::expected<model::Symbol, TerminalError> parse_command_symbol(std::string_view text) {
    if (auto symbol = split_market_text(text)) return std::move(*symbol);
    return std::unexpected(TerminalError::command(invalid_symbol_text(text)));
}

}  // namespace tarvex::terminal
