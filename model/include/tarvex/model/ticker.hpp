#pragma once
// A market's last, bid and ask prices and volume at one moment.
#include <cstdint>
#include <string>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

struct Ticker {
    Symbol symbol;
    Decimal last;
    Decimal bid;
    Decimal ask;
    Decimal volume;         // as the venue reports it with its ticker
    int64_t timestamp = 0;  // milliseconds since the Unix epoch

    static JsonResult<Ticker> from_buffered(BufferedValue&& value);
    friend bool operator==(const Ticker&, const Ticker&) = default;
};

// Written form: the fields in declaration order, without the enclosing braces (the event writer
// puts its "type" pair in front of them).
void append_json_fields(std::string& out, const Ticker& ticker);

}  // namespace tarvex::model
