#pragma once
// Reading order-book levels from venue replies. Levels keep the order of the input: nothing is
// sorted or merged, and zero quantities are kept. The first fault ends the reading; a level no
// book can hold is one: a price not above zero ("depth price not positive") or a quantity below
// zero ("depth quantity negative"). A zero quantity (-0 too) is read: in a delta it removes the
// level; in a snapshot it is no level, and `drop_empty_levels` takes it out. A placeholder row,
// price and quantity both zero, is passed over: it is neither a level nor a fault.
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/order_book.hpp"

namespace tarvex::exchanges {

// Whether a level's quantity is below zero (-0 is not).
inline bool negative_quantity(const model::Decimal& quantity) { return quantity.is_negative() && !quantity.is_zero(); }

// A row of price zero and quantity zero (-0 too): venues send it to move a book's sequence on
// without changing the book, or to fill an empty slot of a fixed-depth book. It stands for no
// level, so a reader passes over it and keeps the message's other rows.
inline bool placeholder_level(const model::Decimal& price, const model::Decimal& quantity) {
    return price.is_zero() && quantity.is_zero();
}

// Why no book can hold a level of this price and quantity, or none when one can. A placeholder
// is one no book holds: readers test for it first.
inline const char* level_fault(const model::Decimal& price, const model::Decimal& quantity) {
    if (price.is_zero() || price.is_negative()) return "depth price not positive";
    if (negative_quantity(quantity)) return "depth quantity negative";
    return nullptr;
}
inline bool impossible_level(const model::Decimal& price, const model::Decimal& quantity) {
    return level_fault(price, quantity) != nullptr;
}

// Why no trade of this price and quantity can have happened (either is not above zero), or none.
inline const char* trade_fault(const model::Decimal& price, const model::Decimal& quantity) {
    if (price.is_zero() || price.is_negative()) return "trade price not positive";
    if (quantity.is_zero() || quantity.is_negative()) return "trade quantity not positive";
    return nullptr;
}
inline bool impossible_trade(const model::Decimal& price, const model::Decimal& quantity) {
    return trade_fault(price, quantity) != nullptr;
}

// Takes the levels of zero quantity out of a snapshot's side: in a whole book they are no level.
void drop_empty_levels(std::vector<model::BookLevel>& levels);
void drop_empty_levels(model::OrderBookSnapshot& snapshot);

// Rows of [price, quantity] whose entries are JSON numbers or strings; entries after the second
// are ignored. `value` is null when the reply has no such member.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> parse_depth_levels(const model::BufferedValue* value);

// The same rows with both entries JSON strings; a number in a row is refused.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> parse_string_depth_levels(
    const model::BufferedValue* value);

// (price, quantity) text pairs already read from a REST order book.
std::expected<std::vector<model::BookLevel>, model::ExchangeError> parse_level_pairs(
    const std::vector<std::pair<std::string, std::string>>& pairs);

// The event of a book message that carries one update id (OKX's and Bitget's "ts"): a
// "book_snapshot" (without its empty levels) or a "book_delta" from that id to itself, the id
// also its time where it fits a signed time (an id of 2^63 or more has the time 0).
model::Event single_update_book_event(model::Symbol symbol, uint64_t update_id, bool snapshot,
                                      std::vector<model::BookLevel> bids, std::vector<model::BookLevel> asks);

}  // namespace tarvex::exchanges
