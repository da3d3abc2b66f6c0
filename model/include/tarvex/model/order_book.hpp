#pragma once
// Order-book records: one price level, a whole book, and the levels changed between two
// update identifiers. Levels keep the order and values of the text: no sorting, no merging.
#include <cstdint>
#include <string>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

struct BookLevel {
    Decimal price;
    Decimal quantity;

    static JsonResult<BookLevel> from_buffered(BufferedValue&& value);
    friend bool operator==(const BookLevel&, const BookLevel&) = default;
};

struct OrderBookSnapshot {
    Symbol symbol;
    uint64_t last_update_id = 0;
    std::vector<BookLevel> bids;
    std::vector<BookLevel> asks;
    int64_t timestamp = 0;  // milliseconds since the Unix epoch

    static JsonResult<OrderBookSnapshot> from_buffered(BufferedValue&& value);
    friend bool operator==(const OrderBookSnapshot&, const OrderBookSnapshot&) = default;
};

struct BookDelta {
    Symbol symbol;
    uint64_t first_update_id = 0;
    uint64_t final_update_id = 0;
    std::vector<BookLevel> bids;
    std::vector<BookLevel> asks;
    int64_t timestamp = 0;  // milliseconds since the Unix epoch

    static JsonResult<BookDelta> from_buffered(BufferedValue&& value);
    friend bool operator==(const BookDelta&, const BookDelta&) = default;
};

JsonResult<std::vector<BookLevel>> book_levels_from_buffered(BufferedValue&& value);

// Written forms. A level list is an array of {"price","quantity"} objects; the two books are
// written as their fields without the enclosing braces (the event writer adds its "type").
void append_json(std::string& out, const std::vector<BookLevel>& levels);
void append_json_fields(std::string& out, const OrderBookSnapshot& book);
void append_json_fields(std::string& out, const BookDelta& delta);

}  // namespace tarvex::model
