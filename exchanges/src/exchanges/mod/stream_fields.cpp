#include "tarvex/exchanges/stream_fields.hpp"

#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {

using Kind = model::BufferedValue::Kind;

std::expected<model::BufferedValue, ExchangeError> parse_stream_message(std::string_view text) {
    model::TextReader in(text);
    auto value = in.read_buffered();
    if (value) {
        if (auto end = in.finish(); !end) value = std::unexpected(std::move(end.error()));
    }
    if (!value) return std::unexpected(ExchangeError::deserialization(value.error().display()));
    return std::move(*value);
}

std::expected<const std::string*, ExchangeError> stream_text(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    if (value == nullptr || value->kind() != Kind::Text)
        return std::unexpected(ExchangeError::deserialization("missing string field " + std::string(key)));
    return &value->as_text();
}

std::expected<model::Decimal, ExchangeError> stream_decimal(const model::BufferedValue& object, std::string_view key) {
    auto text = stream_text(object, key);
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_decimal(**text);
}

model::Decimal stream_decimal_or_zero(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::Text ? parse_decimal_or_null(value->as_text()) : model::Decimal{};
}

int64_t stream_time(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    if (value == nullptr) return 0;
    if (value->kind() == Kind::Negative) return value->as_negative();
    if (value->kind() == Kind::Unsigned && value->as_unsigned() <= uint64_t{INT64_MAX})
        return static_cast<int64_t>(value->as_unsigned());
    return 0;
}

uint64_t stream_update_id(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::Unsigned ? value->as_unsigned() : 0;
}

}  // namespace tarvex::exchanges
