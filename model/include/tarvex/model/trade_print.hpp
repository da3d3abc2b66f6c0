#pragma once
// One trade of a market.
#include <cstdint>
#include <string>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

struct TradePrint {
    Symbol symbol;
    Decimal price;
    Decimal quantity;
    Side aggressor = Side::Buy;  // the side of the order that initiated the trade
    int64_t timestamp = 0;       // milliseconds since the Unix epoch

    static JsonResult<TradePrint> from_buffered(BufferedValue&& value);
    friend bool operator==(const TradePrint&, const TradePrint&) = default;
};

// Written form: the fields in declaration order, without the enclosing braces (the event writer
// puts its "type" pair in front of them).
void append_json_fields(std::string& out, const TradePrint& trade);

}  // namespace tarvex::model
