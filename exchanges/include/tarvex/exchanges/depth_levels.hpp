#pragma once
// Reading order-book levels from venue replies. Levels keep the order of the input: nothing is
// sorted, merged or dropped, not even zero quantities. The first fault ends the reading; a
// negative quantity is one ("depth quantity negative"): no book holds less than nothing, and a
// level that did would cross the book.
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
// "book_snapshot" or a "book_delta" from that id to itself, the id also its time where it fits a
// signed time (an id of 2^63 or more has the time 0).
model::Event single_update_book_event(model::Symbol symbol, uint64_t update_id, bool snapshot,
                                      std::vector<model::BookLevel> bids, std::vector<model::BookLevel> asks);

}  // namespace tarvex::exchanges
