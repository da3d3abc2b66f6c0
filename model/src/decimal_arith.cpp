#include "tarvex/model/decimal_arith.hpp"

#include <array>
#include <cstdint>

namespace tarvex::model {
namespace {

using u128 = unsigned __int128;
constexpr u128 max_magnitude = (u128{1} << 96) - 1;

u128 arith_magnitude(const Decimal& d) { return (u128{d.hi()} << 64) | (u128{d.mid()} << 32) | u128{d.lo()}; }
bool negative_of(const Decimal& d) { return d.is_negative() && !d.is_zero(); }

Decimal arith_decimal(u128 magnitude, bool negative, uint32_t scale) {
    // Callers keep the magnitude within 96 bits and the scale within 0..28; zero has no sign.
    return *Decimal::from_parts(static_cast<uint32_t>(magnitude), static_cast<uint32_t>(magnitude >> 32),
                                static_cast<uint32_t>(magnitude >> 64), negative && magnitude != 0, scale);
}

// An unsigned 256-bit number in 32-bit limbs, lowest first: wide enough for a product of two
// magnitudes and for a magnitude raised by 10^28.
struct Wide {
    std::array<uint32_t, 8> limb{};

    static Wide of(u128 value) {
        Wide w;
        for (size_t i = 0; i < 4; ++i) w.limb[i] = static_cast<uint32_t>(value >> (32 * i));
        return w;
    }
    bool fits_magnitude() const {
        for (size_t i = 3; i < limb.size(); ++i)
            if (limb[i] != 0) return false;
        return true;
    }
    u128 low() const { return (u128{limb[2]} << 64) | (u128{limb[1]} << 32) | limb[0]; }
    bool odd() const { return (limb[0] & 1) != 0; }

    void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& l : limb) {
            const uint64_t v = uint64_t{l} * factor + carry;
            l = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
    }
    // Returns the remainder.
    uint32_t divide(uint32_t divisor) {
        uint64_t rest = 0;
        for (size_t i = limb.size(); i-- > 0;) {
            const uint64_t v = (rest << 32) | limb[i];
            limb[i] = static_cast<uint32_t>(v / divisor);
            rest = v % divisor;
        }
        return static_cast<uint32_t>(rest);
    }
    void add(const Wide& other) {
        uint64_t carry = 0;
        for (size_t i = 0; i < limb.size(); ++i) {
            const uint64_t v = uint64_t{limb[i]} + other.limb[i] + carry;
            limb[i] = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
    }
    void subtract(const Wide& smaller) {
        int64_t borrow = 0;
        for (size_t i = 0; i < limb.size(); ++i) {
            int64_t v = int64_t{limb[i]} - smaller.limb[i] - borrow;
            borrow = v < 0 ? 1 : 0;
            if (v < 0) v += int64_t{1} << 32;
            limb[i] = static_cast<uint32_t>(v);
        }
    }
    friend bool operator<(const Wide& a, const Wide& b) {
        for (size_t i = a.limb.size(); i-- > 0;)
            if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
        return false;
    }
};

// The exact value `magnitude` / 10^scale brought within the decimal's limits: digits dropped from
// the end and the last kept one rounded half to even. None when the whole part does not fit.
std::optional<Decimal> round_into_range(Wide magnitude, uint32_t scale, bool negative) {
    uint32_t dropped = 0;  // the most significant digit dropped so far
    bool sticky = false;   // any non-zero digit below it
    for (;;) {
        while (!magnitude.fits_magnitude() || scale > Decimal::max_scale) {
            if (scale == 0) return std::nullopt;
            sticky = sticky || dropped != 0;
            dropped = magnitude.divide(10);
            --scale;
        }
        if (dropped < 5 || (dropped == 5 && !sticky && !magnitude.odd())) break;
        magnitude.add(Wide::of(1));
        dropped = 0;
        sticky = false;
        // Rounding up can reach 2^96; the loop then drops one more digit.
        if (magnitude.fits_magnitude()) break;
    }
    return arith_decimal(magnitude.low(), negative, scale);
}

std::optional<Decimal> add_signed(const Decimal& a, const Decimal& b, bool b_negative) {
    Wide x = Wide::of(arith_magnitude(a));
    Wide y = Wide::of(arith_magnitude(b));
    const uint32_t scale = a.scale() > b.scale() ? a.scale() : b.scale();
    for (uint32_t s = a.scale(); s < scale; ++s) x.multiply(10);
    for (uint32_t s = b.scale(); s < scale; ++s) y.multiply(10);
    const bool a_negative = negative_of(a);
    if (a_negative == b_negative) {
        x.add(y);
        return round_into_range(x, scale, a_negative);
    }
    if (x < y) {
        y.subtract(x);
        return round_into_range(y, scale, b_negative);
    }
    x.subtract(y);
    return round_into_range(x, scale, a_negative);
}

}  // namespace

std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b) { return add_signed(a, b, negative_of(b)); }

std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b) {
    return add_signed(a, b, !negative_of(b) && !b.is_zero());
}

std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b) {
    const std::array<uint32_t, 3> x{a.lo(), a.mid(), a.hi()};
    const std::array<uint32_t, 3> y{b.lo(), b.mid(), b.hi()};
    Wide product;
    for (size_t i = 0; i < 3; ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < 3; ++j) {
            const uint64_t v = uint64_t{x[i]} * y[j] + product.limb[i + j] + carry;
            product.limb[i + j] = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        product.limb[i + 3] = static_cast<uint32_t>(carry);
    }
    return round_into_range(product, a.scale() + b.scale(), negative_of(a) != negative_of(b));
}

std::optional<Decimal> checked_div(const Decimal& a, const Decimal& b) {
    if (b.is_zero()) return std::nullopt;
    const u128 divisor = arith_magnitude(b);
    u128 quotient = arith_magnitude(a) / divisor;
    u128 rest = arith_magnitude(a) % divisor;
    // The quotient's scale before any further digit; below zero the whole part still lacks digits.
    int scale = static_cast<int>(a.scale()) - static_cast<int>(b.scale());
    // The quotient and remainder with one more digit; the remainder stays below 2^100.
    auto next_digit = [&](u128& q, u128& r) {
        q = quotient * 10 + rest * 10 / divisor;
        r = rest * 10 % divisor;
    };
    while (scale < 0) {
        u128 q = 0, r = 0;
        next_digit(q, r);
        if (q > max_magnitude) return std::nullopt;
        quotient = q;
        rest = r;
        ++scale;
    }
    while (rest != 0 && scale < static_cast<int>(Decimal::max_scale)) {
        u128 q = 0, r = 0;
        next_digit(q, r);
        if (q > max_magnitude) break;
        quotient = q;
        rest = r;
        ++scale;
    }
    const bool negative = negative_of(a) != negative_of(b);
    if (rest == 0) return arith_decimal(quotient, negative, static_cast<uint32_t>(scale));
    // What is left is below one unit of the last digit: round on twice the remainder.
    const u128 twice = rest * 2;
    if (twice > divisor || (twice == divisor && (quotient & 1) != 0)) ++quotient;
    if (quotient > max_magnitude) return round_into_range(Wide::of(quotient), static_cast<uint32_t>(scale), negative);
    return arith_decimal(quotient, negative, static_cast<uint32_t>(scale));
}

std::optional<Decimal> checked_rem(const Decimal& a, const Decimal& b) {
    if (b.is_zero()) return std::nullopt;
    u128 x = arith_magnitude(a);
    u128 y = arith_magnitude(b);
    const uint32_t scale = a.scale() > b.scale() ? a.scale() : b.scale();
    u128 rest;
    if (a.scale() < scale) {
        // (x * 10^k) mod y, one digit at a time: every step stays below 2^100.
        rest = x % y;
        for (uint32_t s = a.scale(); s < scale; ++s) rest = (rest * 10) % y;
    } else {
        // y * 10^k beyond x leaves x whole.
        bool beyond = false;
        for (uint32_t s = b.scale(); s < scale && !beyond; ++s) {
            y *= 10;
            beyond = y > max_magnitude;
        }
        rest = beyond ? x : x % y;
    }
    return arith_decimal(rest, negative_of(a), scale);
}

Decimal decimal_abs(const Decimal& a) {
    // Dropping the sign keeps the magnitude and scale, which always form a decimal.
    return *Decimal::from_parts(a.lo(), a.mid(), a.hi(), false, a.scale());
}

}  // namespace tarvex::model
