#pragma once
// Numbers that venues send as JSON texts ("1700000000000", "0.0163"). The strict readers take
// exactly the number, no padding, and give the reader's reason when they refuse; each venue puts
// the reason into its own message ("kline field not a number: {}"). The lenient forms give 0
// for anything they refuse.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace tarvex::exchanges {

// Refusals of the float reader.
inline constexpr std::string_view float_empty = "cannot parse float from empty string";
inline constexpr std::string_view float_invalid = "invalid float literal";
// Refusals of the integer readers.
inline constexpr std::string_view integer_empty = "cannot parse integer from empty string";
inline constexpr std::string_view integer_invalid = "invalid digit found in string";
inline constexpr std::string_view integer_too_large = "number too large to fit in target type";
inline constexpr std::string_view integer_too_small = "number too small to fit in target type";

// An optional sign, then digits with at most one point (a digit on at least one side of it) and
// an optional exponent ("e" or "E", an optional sign, digits); or "inf", "infinity" or "nan" in
// any case. Correctly rounded; beyond the float range it gives an infinity or a zero.
std::expected<double, std::string_view> parse_f64_text(std::string_view text);
// An optional sign and decimal digits.
std::expected<int64_t, std::string_view> parse_i64_text(std::string_view text);
// An optional "+" and decimal digits; a "-" is an invalid digit.
std::expected<uint64_t, std::string_view> parse_u64_text(std::string_view text);

// Decimal digits alone (no sign, no space) of a number within 64 bits; none for anything else.
std::optional<uint64_t> u64_digits_text(std::string_view text);

double f64_text_or_zero(std::string_view text);
int64_t i64_text_or_zero(std::string_view text);
uint64_t u64_text_or_zero(std::string_view text);

}  // namespace tarvex::exchanges
