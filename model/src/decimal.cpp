/*
 * Exact base-ten numbers held as a 96-bit magnitude in three 32-bit words, a sign and a scale, the
 * count of digits after the point: 12.50 is 1250 at scale 2. Parsing and the integer conversions
 * use 128-bit arithmetic and end in make, which splits the magnitude over the words. Trailing
 * zeros are kept, so equal numbers can differ in their fields; compare settles that by bringing
 * both to one scale.
 */
#include "tarvex/model/decimal.hpp"

#include <charconv>
#include <cmath>

#include "tarvex/model/number_text.hpp"

namespace tarvex::model {
namespace {

using u128 = unsigned __int128;
constexpr u128 magnitude_limit = u128{1} << 96;  // magnitudes stay below 2^96

u128 magnitude_of(const Decimal& d) {
    return (u128{d.hi()} << 64) | (u128{d.mid()} << 32) | u128{d.lo()};
}

// The caller must have checked both limits. The result is dereferenced without a test, so a scale
// above max_scale would be undefined behaviour, and magnitude bits from 2^96 up would be lost in
// the casts.
Decimal make(u128 magnitude, bool negative, uint32_t scale) {
    return *Decimal::from_parts(static_cast<uint32_t>(magnitude), static_cast<uint32_t>(magnitude >> 32),
                                static_cast<uint32_t>(magnitude >> 64), negative, scale);
}

constexpr u128 pow10_128(uint32_t n) {
    u128 p = 1;
    for (uint32_t i = 0; i < n; ++i) p *= 10;
    return p;
}

// 10^22 is the largest power of ten that a double holds exactly, which is why to_double uses this
// table only up to scale 22.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

Decimal Decimal::from_u64(uint64_t value) { return make(value, false, 0); }

Decimal Decimal::from_i64(int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude 2^63 does
    // not fit that type.
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return make(magnitude, negative, 0);
}

std::optional<Decimal> Decimal::from_parts(uint32_t lo, uint32_t mid, uint32_t hi, bool negative, uint32_t scale) {
    if (scale > max_scale) return std::nullopt;
    Decimal d;
    d.lo_ = lo;
    d.mid_ = mid;
    d.hi_ = hi;
    d.negative_ = negative;
    d.scale_ = scale;
    return d;
}

// A whole part that is too large refuses the text, while surplus fraction digits are dropped and
// the first of them rounds the rest, half away from zero. Underscores may follow the first digit;
// 5. and .5 are accepted, a lone point is not.
std::optional<Decimal> Decimal::parse_plain(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return std::nullopt;

    u128 magnitude = 0;
    uint32_t scale = 0;
    bool any_digit = false;
    bool in_fraction = false;
    bool dropping = false;  // fraction digits no longer fit
    int round_digit = -1;   // the first dropped digit
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            any_digit = true;
            const unsigned digit = static_cast<unsigned>(c - '0');
            if (!in_fraction) {
                magnitude = magnitude * 10 + digit;
                if (magnitude >= magnitude_limit) return std::nullopt;
            } else if (!dropping) {
                // Stays below 2^100, so the trial product cannot overflow 128 bits.
                const u128 next = magnitude * 10 + digit;
                if (scale == max_scale || next >= magnitude_limit) {
                    dropping = true;
                    round_digit = static_cast<int>(digit);
                } else {
                    magnitude = next;
                    ++scale;
                }
            }
        } else if (c == '_' && any_digit) {
            continue;
        } else if (c == '.' && !in_fraction) {
            in_fraction = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any_digit) return std::nullopt;
    if (round_digit >= 5) {
        ++magnitude;
        // Rounding up can reach 2^96; keep one digit fewer, rounding again.
        while (magnitude >= magnitude_limit) {
            if (scale == 0) return std::nullopt;
            // 2^96 ends in 6, so 79228162514264337593543950336 at scale 1 becomes
            // 7922816251426433759354395034 at scale 0.
            const unsigned dropped = static_cast<unsigned>(magnitude % 10);
            magnitude /= 10;
            --scale;
            if (dropped >= 5) ++magnitude;
        }
    }
    return make(magnitude, negative, scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    if (auto plain = parse_plain(text)) return plain;
    const size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos) return std::nullopt;
    auto base = parse_plain(text.substr(0, e));
    if (!base) return std::nullopt;
    std::string_view exp_text = text.substr(e + 1);
    bool negative_exp = false;
    if (!exp_text.empty() && (exp_text[0] == '+' || exp_text[0] == '-')) {
        negative_exp = exp_text[0] == '-';
        exp_text.remove_prefix(1);
    }
    if (exp_text.empty()) return std::nullopt;
    uint64_t exponent = 0;
    for (char c : exp_text) {
        if (c < '0' || c > '9') return std::nullopt;
        exponent = exponent * 10 + static_cast<unsigned>(c - '0');
        // The cap keeps the sum from overflowing on a long run of digits while the loop still
        // checks each character.
        if (exponent > 1000) exponent = 1000;  // anything this large is refused below
    }
    u128 magnitude = magnitude_of(*base);
    uint32_t scale = base->scale();
    if (negative_exp) {
        if (exponent > max_scale || scale + exponent > max_scale) return std::nullopt;
        // A negative exponent only moves the point: 1.5e-2 is 15 at scale 1 + 2, that is 0.015.
        scale += static_cast<uint32_t>(exponent);
    } else if (exponent <= scale) {
        scale -= static_cast<uint32_t>(exponent);
    } else {
        if (exponent > max_scale) return std::nullopt;
        // For 1.5e3 the magnitude 15 becomes 15000 and scale 1 stays, giving 1500.0. The product
        // can wrap past 128 bits, but a wrapped product divided by the same power gives less than
        // the old magnitude, so the next test catches it.
        magnitude *= pow10_128(static_cast<uint32_t>(exponent));  // < 2^96 * 10^28 < 2^190? checked below
        if (magnitude_of(*base) != 0 && magnitude / pow10_128(static_cast<uint32_t>(exponent)) != magnitude_of(*base))
            return std::nullopt;
        if (magnitude >= magnitude_limit) return std::nullopt;
    }
    return make(magnitude, base->is_negative(), scale);
}

std::optional<Decimal> Decimal::from_double(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    std::string text;
    append_plain_number(text, value);
    return parse_plain(text);
}

void Decimal::append_to(std::string& out) const {
    // A magnitude below 2^96 has at most 29 digits.
    char digits[32];
    int n = 0;
    if (hi_ == 0) {
        // Most prices and sizes fit 64 bits: one conversion instead of a 128-bit division per digit.
        const uint64_t m = (uint64_t{mid_} << 32) | lo_;
        n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    } else {
        char reversed[32];
        u128 m = magnitude_of(*this);
        do {
            reversed[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
            m /= 10;
        } while (m != 0);
        for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    }
    if (negative_) out += '-';
    const int scale = static_cast<int>(scale_);
    // No digit is left for the whole part: 5 at scale 3 gets two padding zeros and reads 0.005.
    // Otherwise the digits are split, 12345 at scale 2 into 123 and 45.
    if (n <= scale) {
        out += "0.";
        out.append(static_cast<size_t>(scale - n), '0');
        out.append(digits, static_cast<size_t>(n));
        return;
    }
    out.append(digits, static_cast<size_t>(n - scale));
    if (scale > 0) {
        out += '.';
        out.append(digits + (n - scale), static_cast<size_t>(scale));
    }
}

std::string Decimal::to_string() const {
    std::string out;
    append_to(out);
    return out;
}

double Decimal::to_double() const {
    const u128 m = magnitude_of(*this);
    double value;
    if (m < (u128{1} << 53) && scale_ <= 22) {
        // Both operands are exact, so the one division is correctly rounded.
        value = static_cast<double>(static_cast<uint64_t>(m)) / exact_pow10[scale_];
    } else {
        std::string text;
        // The sign is removed from the copy because the return below applies it for both branches.
        Decimal magnitude_only = *this;
        magnitude_only.negative_ = false;
        magnitude_only.append_to(text);
        std::from_chars(text.data(), text.data() + text.size(), value);
    }
    return negative_ ? -value : value;
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    const bool a_zero = a.is_zero();
    const bool b_zero = b.is_zero();
    if (a_zero && b_zero) return 0;
    // A zero can carry a minus sign, as after parsing -0, and must not sort below a plain zero.
    const bool a_neg = a.negative_ && !a_zero;
    const bool b_neg = b.negative_ && !b_zero;
    if (a_neg != b_neg) return a_neg ? -1 : 1;
    // Same sign: compare magnitudes at a common scale.
    u128 am = magnitude_of(a);
    u128 bm = magnitude_of(b);
    if (a.scale_ == b.scale_) {
        const int order = am < bm ? -1 : am > bm ? 1 : 0;
        return a_neg ? -order : order;
    }
    uint32_t as = a.scale_;
    uint32_t bs = b.scale_;
    // Scaling stops here because the other magnitude is below 2^96 and the order is already
    // decided; a value still under 2^100 can take another factor of ten without overflow.
    // Comparing 1.5 with 1.50 scales 15 to 150 and gives 0.
    constexpr u128 big = u128{1} << 100;  // beyond any magnitude: the scaled side is larger
    int magnitude_order = 0;
    while (as < bs) {
        if (am >= big) { magnitude_order = 1; break; }
        am *= 10;
        ++as;
    }
    while (bs < as && magnitude_order == 0) {
        if (bm >= big) { magnitude_order = -1; break; }
        bm *= 10;
        ++bs;
    }
    if (magnitude_order == 0) magnitude_order = am < bm ? -1 : am > bm ? 1 : 0;
    // Of two negative numbers the one with the larger magnitude is the smaller.
    return a_neg ? -magnitude_order : magnitude_order;
}

}  // namespace tarvex::model
