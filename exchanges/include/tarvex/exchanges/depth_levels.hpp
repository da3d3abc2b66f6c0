#pragma once
// Reading order-book levels from venue replies. Levels keep the order of the input: nothing is
// sorted, merged or dropped, not even zero quantities. The first fault ends the reading.
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/order_book.hpp"

namespace tarvex::exchanges {

// Rows of [price, quantity] whose entries are JSON numbers or strings; entries after the second
// are ignored. `value` is null when the reply has no such member.
std::expected<std::vector<model::BookLevel>, ExchangeError> parse_depth_levels(const model::BufferedValue* value);

// The same rows with both entries JSON strings; a number in a row is refused.
std::expected<std::vector<model::BookLevel>, ExchangeError> parse_string_depth_levels(
    const model::BufferedValue* value);

// (price, quantity) text pairs already read from a REST order book.
std::expected<std::vector<model::BookLevel>, ExchangeError> parse_level_pairs(
    const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace tarvex::exchanges
