#include "tarvex/exchanges/hot_scan.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::exchanges {

bool HotCursor::unsigned_integer(uint64_t& out) {
    const auto digit_at = [this](const char* at) { return at < end_ && *at >= '0' && *at <= '9'; };
    const char* const start = p_;
    const char* p = p_;
    // Nineteen digits always fit; only a twentieth can overflow.
    const char* const sure_end = end_ - p > 19 ? p + 19 : end_;
    uint64_t value = 0;
    while (p < sure_end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<uint64_t>(*p++ - '0');
    if (digit_at(p)) {
        const auto digit = static_cast<uint64_t>(*p++ - '0');
        if (value > (UINT64_MAX - digit) / 10 || digit_at(p)) return false;
        value = value * 10 + digit;
    }
    if (p == start || (p - start > 1 && *start == '0')) return false;
    if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    p_ = p;
    out = value;
    skip_space();
    return true;
}

bool HotCursor::unsigned_digits_text(uint64_t& out) {
    std::string_view digits;
    if (!text(digits)) return false;
    const std::optional<uint64_t> value = u64_digits_text(digits);
    if (!value) return false;
    out = *value;
    return true;
}

namespace {

// Whether the float a number text reads as is written back as that very text (json_decimal
// reads a float through its shortest round-trip text): a plain fraction of at most 15
// significant digits, no trailing zero, within the range the frame form writes without an
// exponent.
bool scan_writes_back_unchanged(std::string_view token) {
    if (token.back() == '0') return false;
    size_t significant = 0;
    size_t leading_fraction_zeros = 0;
    bool seen_nonzero = false, after_point = false;
    // One pass: an exponent anywhere sends the token to the float path.
    for (char c : token) {
        if (c == 'e' || c == 'E') return false;
        if (c == '-') continue;
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (c != '0') seen_nonzero = true;
        if (seen_nonzero) ++significant;
        else if (after_point) ++leading_fraction_zeros;
    }
    return seen_nonzero && significant <= 15 && leading_fraction_zeros <= 3;
}

}  // namespace

std::optional<model::Decimal> scan_json_decimal(std::string_view token, bool fraction) {
    if (!fraction || scan_writes_back_unchanged(token)) {
        // The general reader takes -0 and integers beyond 18 digits as floats.
        const size_t digits = token.size() - (token.front() == '-' ? 1 : 0);
        if (!fraction && (digits > 18 || token == "-0")) return std::nullopt;
        auto value = parse_decimal(token);
        return value ? std::optional<model::Decimal>(*value) : std::nullopt;
    }
    double number = 0;
    const auto read = std::from_chars(token.data(), token.data() + token.size(), number);
    if (read.ec != std::errc{} || !std::isfinite(number)) return std::nullopt;
    std::string text;
    model::append_frame_number(text, number);
    auto value = parse_decimal(text);
    return value ? std::optional<model::Decimal>(*value) : std::nullopt;
}

}  // namespace tarvex::exchanges
