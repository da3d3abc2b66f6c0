#pragma once
// Reading the members of a stream message held whole as a JSON value (found with find_member), in
// the words every venue decoder shares: a required text that is missing or not a JSON string is "missing string field
// {}" (the key), times and update ids read as 0 when they are not integers that fit.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/kept_value.hpp"

namespace tarvex::exchanges {

// The whole text as one JSON value with only white space after it; `Deserialization` with the
// reader's text and position ("{} at line {} column {}") otherwise.
std::expected<model::BufferedValue, model::ExchangeError> parse_stream_message(std::string_view text);
// The same holding only the members `keep` names (the failures are the same).
std::expected<model::BufferedValue, model::ExchangeError> parse_stream_message(std::string_view text,
                                                                        const model::KeptValue& keep);

// How "missing string field {}" names the key: as it is, or in the quoted form of the venues that
// write it so ("missing string field \"price\"").
enum class KeyForm : uint8_t { Plain, Quoted };

std::expected<const std::string*, model::ExchangeError> stream_text(const model::BufferedValue& object, std::string_view key,
                                                             KeyForm form = KeyForm::Plain);
// The text of `key` read with parse_decimal; its failure is the error.
std::expected<model::Decimal, model::ExchangeError> stream_decimal(const model::BufferedValue& object, std::string_view key,
                                                            KeyForm form = KeyForm::Plain);
// The text of `key`, or none when the key is missing or holds another kind.
const std::string* optional_stream_text(const model::BufferedValue& object, std::string_view key);
// parse_decimal_or_null of the text of `key`; a missing member or one that is no text reads 0.
model::Decimal stream_decimal_or_zero(const model::BufferedValue& object, std::string_view key);
// A JSON integer that fits a signed 64-bit integer; none for any other value.
std::optional<int64_t> json_signed_integer(const model::BufferedValue& value);
// Whether the member `key` is the venue's code `code`, written as a JSON integer or as its text
// ("60014"), as venues write their answers' codes either way.
bool stream_code_is(const model::BufferedValue& object, std::string_view key, int64_t code);
// A JSON number, or a JSON text that parse_f64_text reads, as a float; none for any other value.
std::optional<double> json_float(const model::BufferedValue& value);
// A signed 64-bit integer; 0 when absent, not an integer, or too large.
int64_t stream_time(const model::BufferedValue& object, std::string_view key);
// The RFC 3339 time text (rfc3339_time_ms) that `value`, the member `key`, holds, to the
// millisecond; 0 when there is no member. A member that holds no such text fails as any other
// field that does not read: "{key} not an RFC 3339 time", with the text quoted short after ": ".
std::expected<int64_t, model::ExchangeError> stream_rfc3339_time(const model::BufferedValue* value, std::string_view key);
// A non-negative 64-bit integer; 0 otherwise.
uint64_t stream_update_id(const model::BufferedValue& object, std::string_view key);
// The same two sent as JSON texts ("1700000000000"): 0 when absent, not a text, or no integer
// that fits (i64_text_or_zero, u64_text_or_zero).
int64_t stream_time_text(const model::BufferedValue& object, std::string_view key);
uint64_t stream_update_id_text(const model::BufferedValue& object, std::string_view key);

}  // namespace tarvex::exchanges
