/*
 * Turns venue texts and JSON values into decimals, and decimals back into plain text. The readers
 * trim Unicode whitespace and share parse_decimal, which tries the plain form before the
 * scientific one. The failure helpers run after a parse was refused and look at the text again
 * just to name the reason; the lenient readers drop that reason and return a default or nothing.
 */
#include "tarvex/exchanges/decimals.hpp"

#include "json_compact.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/number_text.hpp"
#include "tarvex/model/quoted.hpp"
#include "unicode_trim.hpp"

namespace tarvex::exchanges {

using model::Decimal;

namespace {

// Why a plain literal was refused, in the decimal reader's terms.
std::string_view plain_failure(std::string_view text) {
    if (text.empty()) return "empty text";
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.') {
            if (point) return "more than one decimal point";
            // An underscore passes once a digit has been seen, so "1_000" is no invalid character
            // but "_1" is.
            point = true;
        } else if (!(c == '_' && digit)) {
            return "invalid character";
        }
    }
    if (!digit) return "no digits";
    // Reached when the form is sound, which leaves the size as the cause of the refusal.
    return "number too large for a decimal";
}

// Needs a text with an e or E in it. The mantissa is blamed first: "1.2.3e5" gives "more than one
// decimal point", "1e+" gives "invalid exponent", and a sound form leaves the range as the cause.
std::string_view scientific_failure(std::string_view text) {
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    if (!Decimal::parse_plain(mantissa)) return plain_failure(mantissa);
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    if (exponent.empty() || exponent.find_first_not_of("0123456789") != std::string_view::npos)
        return "invalid exponent";
    return "exponent out of range for a decimal";
}

bool is_null_text(std::string_view trimmed) { return trimmed.empty() || trimmed == "null"; }

}  // namespace

std::expected<Decimal, model::ExchangeError> parse_decimal(std::string_view text) {
    const std::string_view trimmed = detail::trim_unicode_whitespace(text);
    if (auto plain = Decimal::parse_plain(trimmed)) return *plain;
    std::string_view reason;
    if (trimmed.find_first_of("eE") != std::string_view::npos) {
        if (auto scientific = Decimal::parse(trimmed)) return *scientific;
        reason = scientific_failure(trimmed);
    } else {
        reason = plain_failure(trimmed);
    }
    std::string message = "invalid decimal ";
    // Quotes the text as it came, untrimmed, and shortened.
    model::append_short_text(message, text);
    message.append(": ").append(reason);
    return std::unexpected(model::ExchangeError::deserialization(std::move(message)));
}

// Empty, "null" and unreadable texts all give the same default Decimal, so a caller cannot tell
// them apart.
Decimal parse_decimal_or_null(std::string_view text) {
    const std::string_view trimmed = detail::trim_unicode_whitespace(text);
    if (is_null_text(trimmed)) return Decimal{};
    return parse_decimal(trimmed).value_or(Decimal{});
}

std::optional<Decimal> positive_decimal(std::string_view text) {
    const std::string_view trimmed = detail::trim_unicode_whitespace(text);
    if (is_null_text(trimmed)) return std::nullopt;
    auto value = parse_decimal(trimmed);
    // Zero and negative values count as absent, just like text that does not read.
    if (!value || !(*value > Decimal{})) return std::nullopt;
    return *value;
}

std::expected<Decimal, model::ExchangeError> json_decimal(const model::BufferedValue& value) {
    using Kind = model::BufferedValue::Kind;
    switch (value.kind()) {
        case Kind::Unsigned:
        case Kind::Negative:
        case Kind::Float: {
            std::string text;
            // A JSON number is written back to text and parsed like a quoted one, so both forms
            // follow the same rules.
            detail::append_compact_json(text, value);
            return parse_decimal(text);
        }
        case Kind::Text: return parse_decimal(value.as_text());
        default: {
            std::string written;
            detail::append_compact_json(written, value);
            return std::unexpected(model::ExchangeError::deserialization("not a number: " + model::short_text(written)));
        }
    }
}

std::string decimal_to_plain_text(const Decimal& value) {
    // Leaves early so that a zero's scale or sign does not show in the text.
    if (value.is_zero()) return "0";
    // The three 32-bit parts form one 96-bit integer, which needs the 128-bit type.
    unsigned __int128 magnitude = (static_cast<unsigned __int128>(value.hi()) << 64) |
                                  (static_cast<unsigned __int128>(value.mid()) << 32) | value.lo();
    uint32_t scale = value.scale();
    // Strips trailing zeros of the fraction alone: 1.2300 is 12300 at scale 4 and becomes 123 at
    // scale 2, "1.23", while 100 at scale 0 stays "100".
    while (scale > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --scale;
    }
    const auto normal = Decimal::from_parts(static_cast<uint32_t>(magnitude), static_cast<uint32_t>(magnitude >> 32),
                                            static_cast<uint32_t>(magnitude >> 64), value.is_negative(), scale);
    // Magnitude and scale can only have shrunk from those of a valid decimal, so the parts are in
    // range.
    return normal->to_string();
}

}  // namespace tarvex::exchanges
