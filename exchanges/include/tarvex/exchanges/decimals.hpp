#pragma once
// Reading decimals from venue texts and JSON values, and writing them back in the plain form
// order requests carry.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"

namespace tarvex::exchanges {

// A plain literal ("1.50", padded with white space or not), else scientific notation ("1e-3").
// `Deserialization` "invalid decimal {}: {}" with the text as given and the reason.
std::expected<model::Decimal, model::ExchangeError> parse_decimal(std::string_view text);

// Zero for an empty text, "null" and anything unreadable.
model::Decimal parse_decimal_or_null(std::string_view text);

// Only a readable value above zero; none otherwise ("null" and empty texts included).
std::optional<model::Decimal> positive_decimal(std::string_view text);

// A JSON number (through the text the JSON writer gives it, so 1e-7 reads as 0.0000001) or a
// JSON string holding a decimal; any other value is "not a number: {}" with its compact JSON.
std::expected<model::Decimal, model::ExchangeError> json_decimal(const model::BufferedValue& value);

// Trailing fraction zeros dropped, plain notation: 1.2300 gives "1.23", -0.50 gives "-0.5", every
// zero gives "0".
std::string decimal_to_plain_text(const model::Decimal& value);

}  // namespace tarvex::exchanges
