#pragma once
// The numbers under a key of a reply or stream object read whole, in the words the venues that
// read them member by member share: the key written in its quoted form, a missing member
// "missing field {}", and a float that is neither a JSON number nor a text holding one
// "field {} not a number".
#include <expected>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"

namespace tarvex::exchanges {

// json_decimal of the member under `key`; "missing field {}" when the value is no object or has
// no such member.
std::expected<model::Decimal, model::ExchangeError> json_decimal_field(const model::BufferedValue& object, std::string_view key);

// A JSON number as its float (integers converted), or a text parse_f64_text reads (infinities
// and not-a-number included, which a candle check then refuses).
std::expected<double, model::ExchangeError> json_float_field(const model::BufferedValue& object, std::string_view key);

}  // namespace tarvex::exchanges
