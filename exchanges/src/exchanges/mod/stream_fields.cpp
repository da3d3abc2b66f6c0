/*
 * Turns the raw text of a stream message into a BufferedValue tree and reads typed fields out of
 * it. parse_stream_message comes first; the field readers then work on the tree it returns, mostly
 * by looking up a key. Readers differ in how they treat a field that is absent or of another kind:
 * stream_text and stream_decimal return an error, while others quietly give null, zero or false.
 * Text pointers handed out point into the tree, so the tree must outlive them.
 */
#include "tarvex/exchanges/stream_fields.hpp"

#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/utc_time.hpp"
#include "tarvex/model/quoted.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {

using Kind = model::BufferedValue::Kind;

namespace {

// Shared ending of both parsers. finish() runs only after a successful read, and its error
// replaces the value, so a tree is returned only when both steps succeed. Either failure leaves as
// a deserialization error carrying the reader's own text.
std::expected<model::BufferedValue, model::ExchangeError> finished_message(model::TextReader& in,
                                                                    model::JsonResult<model::BufferedValue> value) {
    if (value) {
        if (auto end = in.finish(); !end) value = std::unexpected(std::move(end.error()));
    }
    if (!value) return std::unexpected(model::ExchangeError::deserialization(value.error().display()));
    return std::move(*value);
}

}  // namespace

std::expected<model::BufferedValue, model::ExchangeError> parse_stream_message(std::string_view text) {
    model::TextReader in(text);
    auto value = in.read_buffered();
    return finished_message(in, std::move(value));
}

// Differs from the overload above only in reading through read_kept with `keep`; the check for the
// end of the text and the error form are the same.
std::expected<model::BufferedValue, model::ExchangeError> parse_stream_message(std::string_view text,
                                                                        const model::KeptValue& keep) {
    model::TextReader in(text);
    auto value = in.read_kept(keep);
    return finished_message(in, std::move(value));
}

// An absent member and one that is not text give the same "missing string field" error, so a
// number under `key` counts as missing. `form` changes only how the key is written in that
// message.
std::expected<const std::string*, model::ExchangeError> stream_text(const model::BufferedValue& object, std::string_view key,
                                                             KeyForm form) {
    if (const std::string* text = optional_stream_text(object, key)) return text;
    std::string message = "missing string field ";
    if (form == KeyForm::Quoted) {
        model::append_quoted_short(message, key);
    } else {
        message.append(key);
    }
    return std::unexpected(model::ExchangeError::deserialization(std::move(message)));
}

// Fails in two ways: with stream_text's error when there is no text, or with parse_decimal's own
// error when the text is there but does not parse.
std::expected<model::Decimal, model::ExchangeError> stream_decimal(const model::BufferedValue& object, std::string_view key,
                                                            KeyForm form) {
    auto text = stream_text(object, key, form);
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_decimal(**text);
}

// Null covers both an absent member and one of another kind. An empty text is still a text and
// gives a non-null pointer.
const std::string* optional_stream_text(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::Text ? &value->as_text() : nullptr;
}

// A default Decimal stands for an absent or non-text member, so callers cannot tell that case from
// a real zero. A JSON number is not converted either.
model::Decimal stream_decimal_or_zero(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::Text ? parse_decimal_or_null(value->as_text()) : model::Decimal{};
}

// Integers arrive as two kinds, Negative and Unsigned, and both have to fit int64_t. An Unsigned
// of 9223372036854775808 is one past INT64_MAX and gives none instead of wrapping to a negative;
// floats and texts give none too.
std::optional<int64_t> json_signed_integer(const model::BufferedValue& value) {
    if (value.kind() == Kind::Negative) return value.as_negative();
    if (value.kind() == Kind::Unsigned && value.as_unsigned() <= uint64_t{INT64_MAX})
        return static_cast<int64_t>(value.as_unsigned());
    return std::nullopt;
}

// Accepts the code as a number or as text: for 200, both 200 and "200" match. The text must equal
// the plain decimal form, so "0200" does not. A value json_signed_integer cannot read is an empty
// optional, which never equals `code`.
bool stream_code_is(const model::BufferedValue& object, std::string_view key, int64_t code) {
    const model::BufferedValue* value = find_member(object, key);
    if (value == nullptr) return false;
    if (value->kind() == model::BufferedValue::Kind::Text) return value->as_text() == std::to_string(code);
    return json_signed_integer(*value) == code;
}

// Integers above 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
std::optional<double> json_float(const model::BufferedValue& value) {
    switch (value.kind()) {
        case Kind::Unsigned: return static_cast<double>(value.as_unsigned());
        case Kind::Negative: return static_cast<double>(value.as_negative());
        case Kind::Float: return value.as_float();
        case Kind::Text: {
            auto number = parse_f64_text(value.as_text());
            return number ? std::optional<double>(*number) : std::nullopt;
        }
        default: return std::nullopt;
    }
}

// An absent value is 0, but one that is present must be a valid time or the call fails. `key`
// serves only the message, and the offending value is quoted there only when it was text.
std::expected<int64_t, model::ExchangeError> stream_rfc3339_time(const model::BufferedValue* value, std::string_view key) {
    if (value == nullptr) return 0;
    const bool text = value->kind() == model::BufferedValue::Kind::Text;
    if (const std::optional<int64_t> time = text ? rfc3339_time_ms(value->as_text()) : std::nullopt) return *time;
    std::string message(key);
    message += " not an RFC 3339 time";
    if (text) message += ": " + model::quoted_short(value->as_text());
    return std::unexpected(model::ExchangeError::deserialization(std::move(message)));
}

// Takes JSON integers only; a time sent as text gives 0 here and needs stream_time_text.
int64_t stream_time(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr ? json_signed_integer(*value).value_or(0) : 0;
}

// Reads the Unsigned kind directly instead of through json_signed_integer, which would lose ids
// above INT64_MAX.
uint64_t stream_update_id(const model::BufferedValue& object, std::string_view key) {
    const model::BufferedValue* value = find_member(object, key);
    return value != nullptr && value->kind() == Kind::Unsigned ? value->as_unsigned() : 0;
}

// Counterpart of stream_time for numbers sent as text; a JSON number gives 0 here.
int64_t stream_time_text(const model::BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr ? i64_text_or_zero(*text) : 0;
}

uint64_t stream_update_id_text(const model::BufferedValue& object, std::string_view key) {
    const std::string* text = optional_stream_text(object, key);
    return text != nullptr ? u64_text_or_zero(*text) : 0;
}

}  // namespace tarvex::exchanges
