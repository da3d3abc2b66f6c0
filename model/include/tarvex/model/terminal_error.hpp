#pragma once
// The terminal's one error type. Its display text is what the Python caller sees as the
// message of ValueError.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "tarvex/model/json_error.hpp"

namespace tarvex::model {

class TerminalError {
public:
    // Variants in declaration order; the index is the variant number.
    struct Config { std::string text; };
    struct Command { std::string text; };
    struct Source { std::string text; };
    struct UnknownSource { uint32_t id; };
    struct Json { JsonError error; };
    struct Exchange { std::string text; };
    using Variant = std::variant<Config, Command, Source, UnknownSource, Json, Exchange>;

    TerminalError(Variant v) : value_(std::move(v)) {}
    static TerminalError config(std::string text) { return TerminalError(Config{std::move(text)}); }
    static TerminalError command(std::string text) { return TerminalError(Command{std::move(text)}); }
    static TerminalError source(std::string text) { return TerminalError(Source{std::move(text)}); }
    static TerminalError unknown_source(uint32_t id) { return TerminalError(UnknownSource{id}); }
    static TerminalError json(JsonError error) { return TerminalError(Json{std::move(error)}); }
    static TerminalError exchange(std::string text) { return TerminalError(Exchange{std::move(text)}); }

    const Variant& value() const { return value_; }
    size_t index() const { return value_.index(); }

    // "invalid config: {}", "invalid command: {}", "invalid source: {}", "unknown source id: {}",
    // "json error: {}", "exchange error: {}".
    std::string display() const;
    // The debugging form: the variant name and its payload, e.g. Config("..."), UnknownSource(7).
    std::string debug() const;

private:
    Variant value_;
};

}  // namespace tarvex::model
