/*
 * Parses texts into floats and integers, giving a reason when one is refused. The whole text has
 * to be the number, so blanks or trailing characters make it invalid. Floats are checked against a
 * literal grammar before std::from_chars converts them, and values out of range become infinity or
 * zero. Integers run through one template for signed and unsigned types. The remaining functions
 * wrap these parsers and return an optional or zero in place of a reason.
 */
#include "tarvex/exchanges/number_texts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarvex::exchanges {
namespace {

bool text_digit(char c) { return c >= '0' && c <= '9'; }

// The second argument must already be in lower case. Only ASCII letters are folded, whatever the
// locale.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// Where the digits of a well-formed decimal literal end, or npos when it is not one. `exponent`
// gets the position of the exponent letter (npos without one).
size_t literal_end(std::string_view s, size_t& exponent) {
    // For "1.5e3" this returns 5 and sets exponent to 3. "5." and ".5" are literals, while "." and
    // "1e" lack digits and give npos. Trailing characters are left to the caller: "1x" returns 1,
    // which differs from the length.
    size_t i = 0;
    size_t digits = 0;
    while (i < s.size() && text_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && text_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::string_view::npos;
    exponent = std::string_view::npos;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = i++;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t start = i;
        while (i < s.size() && text_digit(s[i])) ++i;
        if (i == start) return std::string_view::npos;
    }
    return i;
}

// Whether a literal the float range cannot hold is too large rather than too small. Only the
// extremes are out of range, so the power of ten of the first significant digit decides.
bool beyond_largest(std::string_view literal, size_t exponent) {
    // For "123.4e400" the first digit's power is 2, and 2 + 400 = 402 means too large. For
    // "0.001e-400" it is -3, and -3 - 400 = -403 means too small.
    const std::string_view mantissa = literal.substr(0, exponent);
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const size_t first = whole.find_first_not_of('0');
    int64_t power = 0;
    if (first != std::string_view::npos) {
        power = static_cast<int64_t>(whole.size() - first) - 1;
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        power = -static_cast<int64_t>(fraction.find_first_not_of('0')) - 1;
    }
    int64_t written = 0;
    if (exponent != std::string_view::npos) {
        std::string_view digits = literal.substr(exponent + 1);
        const bool negative = digits[0] == '-';
        if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
        // Stops growing once it has reached a million, so an exponent of any length stays below
        // ten million and cannot overflow.
        for (char c : digits) written = written < 1'000'000 ? written * 10 + (c - '0') : written;
        if (negative) written = -written;
    }
    return power + written >= 0;
}

template <class T>
std::expected<T, std::string_view> parse_integer(std::string_view text) {
    if (text.empty()) return std::unexpected(integer_empty);
    bool negative = false;
    // For an unsigned type a '-' is left in place and the digit loop refuses it. A sign alone is
    // invalid.
    if (text[0] == '+' || (std::is_signed_v<T> && text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::unexpected(integer_invalid);
    }
    using Unsigned = std::make_unsigned_t<T>;
    // The magnitude's limit: one more on the negative side.
    const Unsigned limit = negative ? Unsigned(std::numeric_limits<T>::max()) + 1 : Unsigned(std::numeric_limits<T>::max());
    Unsigned value = 0;
    for (char c : text) {
        if (!text_digit(c)) return std::unexpected(integer_invalid);
        const auto digit = static_cast<Unsigned>(c - '0');
        // Tests whether value * 10 + digit exceeds the limit without computing it, as that could
        // wrap. For int64_t with value 922337203685477580 and digit 8, the bound is
        // 922337203685477579, so the number is too large. After a minus the limit is one higher,
        // the bound is 922337203685477580, and the digit fits.
        if (value > (limit - digit) / 10) return std::unexpected(negative ? integer_too_small : integer_too_large);
        value = static_cast<Unsigned>(value * 10 + digit);
    }
    if (!negative) return static_cast<T>(value);
    // Negates in the unsigned type, since the smallest value of T has no positive counterpart in
    // T.
    return static_cast<T>(Unsigned{0} - value);
}

}  // namespace

std::expected<double, std::string_view> parse_f64_text(std::string_view text) {
    if (text.empty()) return std::unexpected(float_empty);
    bool negative = false;
    std::string_view body = text;
    // The sign is taken off here because std::from_chars does not accept a leading '+'.
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    size_t exponent = std::string_view::npos;
    // std::from_chars alone would take the second sign in "+-5" and forms such as "nan(1)"; this
    // check refuses both.
    if (literal_end(body, exponent) != body.size()) return std::unexpected(float_invalid);
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Out of range is not an error: "1e400" gives infinity and "1e-400" gives zero.
    if (error == std::errc::result_out_of_range)
        value = beyond_largest(body, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc{} || end != body.data() + body.size())
        return std::unexpected(float_invalid);
    // Multiplying keeps the sign of zero, so "-0" gives -0.0.
    return sign * value;
}

std::expected<int64_t, std::string_view> parse_i64_text(std::string_view text) { return parse_integer<int64_t>(text); }
std::expected<uint64_t, std::string_view> parse_u64_text(std::string_view text) { return parse_integer<uint64_t>(text); }

std::optional<uint64_t> u64_digits_text(std::string_view text) {
    // parse_u64_text accepts a leading '+', so the digit check is what refuses "+5". A number
    // beyond uint64_t gives none as well.
    if (text.empty() || !std::ranges::all_of(text, text_digit)) return std::nullopt;
    auto value = parse_u64_text(text);
    return value ? std::optional(*value) : std::nullopt;
}

// A refused text and a written zero look the same to the caller, so parse_f64_text is the one to
// use where they must be told apart. "inf" and "nan" are not refused and come through as such.
double f64_text_or_zero(std::string_view text) { return parse_f64_text(text).value_or(0.0); }
int64_t i64_text_or_zero(std::string_view text) { return parse_i64_text(text).value_or(0); }
uint64_t u64_text_or_zero(std::string_view text) { return parse_u64_text(text).value_or(0); }

}  // namespace tarvex::exchanges
