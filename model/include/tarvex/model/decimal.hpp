#pragma once
// An exact decimal number: a 96-bit unsigned magnitude, a sign and a scale of 0 to 28 fractional
// digits. The value is (-1)^negative * magnitude / 10^scale; the scale is kept as read, so 1.50
// and 1.5 are equal but write differently.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::model {

class Decimal {
public:
    static constexpr uint32_t max_scale = 28;

    constexpr Decimal() = default;
    static Decimal from_i64(int64_t value);
    static Decimal from_u64(uint64_t value);
    // From raw parts; none when the scale exceeds 28 or the magnitude does not fit 96 bits.
    static std::optional<Decimal> from_parts(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, uint32_t scale);

    // The reading rules of a JSON text holding a decimal: a plain literal (sign, digits, at most one
    // point, underscores after a digit), else scientific form. None when the text is refused.
    static std::optional<Decimal> parse(std::string_view text);
    // A plain literal only (no scientific form).
    static std::optional<Decimal> parse_plain(std::string_view text);
    // A float through its shortest positional text; none for non-finite or out-of-range values.
    static std::optional<Decimal> from_double(double value);

    uint32_t lo() const { return lo_; }
    uint32_t mid() const { return mid_; }
    uint32_t hi() const { return hi_; }
    uint32_t scale() const { return scale_; }
    bool is_negative() const { return negative_; }
    bool is_zero() const { return lo_ == 0 && mid_ == 0 && hi_ == 0; }

    // The exact text at the decimal's own scale: "-" when negative (never for zero magnitude... see
    // writer), "0." before fractions below one, exactly `scale` fraction digits.
    std::string to_string() const;
    void append_to(std::string& out) const;

    // Correctly rounded conversion to the nearest 64-bit float.
    double to_double() const;

    // Comparison by value: 1.5 == 1.50, and -0 == 0.
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        const int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    // Same value and same scale (the written form is the same).
    bool identical(const Decimal& other) const {
        return lo_ == other.lo_ && mid_ == other.mid_ && hi_ == other.hi_ && scale_ == other.scale_ &&
               negative_ == other.negative_;
    }

private:
    static int compare(const Decimal& a, const Decimal& b);

    uint32_t lo_ = 0;
    uint32_t mid_ = 0;
    uint32_t hi_ = 0;
    uint32_t scale_ = 0;
    bool negative_ = false;
};

}  // namespace tarvex::model
