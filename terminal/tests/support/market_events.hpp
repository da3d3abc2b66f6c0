/*
 * Builds trades in two matching forms, as model events and as JSON text, with a quantity of 1 in
 * both. The JSON trades are joined by dataset into one array, while the event builders also serve
 * the stream adapter, which turns each message into a trade.
 */
#pragma once
// Small builders of market events and replay dataset texts for the source and command tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::terminal::testing {

inline model::Symbol sym(std::string base, std::string quote) { return model::Symbol{std::move(base), std::move(quote)}; }

inline model::Event trade_event(const model::Symbol& symbol, std::string_view price, int64_t timestamp,
                                model::Side side = model::Side::Buy) {
    model::TradePrint trade;
    trade.symbol = symbol;
    // The parse result is dereferenced without a check, so the price must be valid decimal text.
    trade.price = *model::Decimal::parse(price);
    trade.quantity = *model::Decimal::parse("1");
    trade.aggressor = side;
    trade.timestamp = timestamp;
    return model::Event{std::move(trade)};
}

// The JSON form of a trade, as a replay dataset holds it.
inline std::string trade_json(std::string_view base, std::string_view quote, std::string_view price,
                              int64_t timestamp) {
    // Price and quantity are written as JSON strings and the timestamp as a bare number. Nothing
    // is escaped, so the arguments must not contain quotes or backslashes.
    std::string out = R"({"type":"trade","symbol":{"base":")";
    out += base;
    out += R"(","quote":")";
    out += quote;
    out += R"("},"price":")";
    out += price;
    out += R"(","quantity":"1","aggressor":"Buy","timestamp":)";
    out += std::to_string(timestamp);
    out += '}';
    return out;
}

// Elements must already be JSON text. A comma goes before each one but the first, so an empty list
// gives "[]".
inline std::string dataset(const std::vector<std::string>& elements) {
    std::string out = "[";
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ',';
        out += elements[i];
    }
    return out + "]";
}

// std::get throws std::bad_variant_access if the event holds anything but a trade.
inline int64_t trade_timestamp(const model::Event& event) { return std::get<model::TradePrint>(event.value).timestamp; }

}  // namespace tarvex::terminal::testing
