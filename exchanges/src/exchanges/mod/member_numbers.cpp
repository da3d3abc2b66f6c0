/*
 * Reads a named member of a JSON object as a decimal or a float, and reports an absent member
 * apart from one that cannot be read.
 */
#include "tarvex/exchanges/member_numbers.hpp"

#include <string>

#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges {
namespace {

model::ExchangeError member_missing(std::string_view key) {
    return model::ExchangeError::deserialization("missing field " + model::quoted_short(key));
}

}  // namespace

std::expected<model::Decimal, model::ExchangeError> json_decimal_field(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    if (value == nullptr) return std::unexpected(member_missing(key));
    // A member that is present but unreadable gives json_decimal's own error, passed on without
    // the key added.
    return json_decimal(*value);
}

std::expected<double, model::ExchangeError> json_float_field(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    if (value == nullptr) return std::unexpected(member_missing(key));
    // Unlike the decimal case, the error for an unreadable value is made here and names the key.
    if (auto number = json_float(*value)) return *number;
    return std::unexpected(model::ExchangeError::deserialization("field " + model::quoted_short(key) + " not a number"));
}

}  // namespace tarvex::exchanges
