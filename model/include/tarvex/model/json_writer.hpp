#pragma once
// Compact JSON output shared by the recording writer and the terminal's frame writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "tarvex/model/decimal.hpp"

namespace tarvex::model {

// A JSON string: a double quote and a backslash behind a backslash; backspace, form feed, line
// feed, carriage return and tab as \b, \f, \n, \r, \t; every other byte below 0x20 as \u00xx
// with lower-case hex digits; every other byte, non-ASCII included, as it is.
void append_json_string(std::string& out, std::string_view text);
// The same without the quotes: the text as it stands between them.
void append_json_string_content(std::string& out, std::string_view text);

void append_json_integer(std::string& out, int64_t value);
void append_json_integer(std::string& out, uint64_t value);

// A decimal as a JSON string of its exact text at its own scale (1.50 stays "1.50").
void append_json_decimal(std::string& out, const Decimal& value);

// `"key":` for a key that needs no escaping (the writers' own field names).
inline void append_json_key(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

}  // namespace tarvex::model
