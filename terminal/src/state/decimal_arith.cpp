#include "state/decimal_arith.hpp"

#include <cstdint>

namespace tarvex::terminal {
namespace {

using model::Decimal;
using u128 = unsigned __int128;

constexpr u128 max_magnitude = (u128{1} << 96) - 1;

u128 magnitude_of(const Decimal& d) {
    return (u128{d.hi()} << 64) | (u128{d.mid()} << 32) | u128{d.lo()};
}

Decimal make(u128 magnitude, bool negative, uint32_t scale) {
    // Callers keep the magnitude within 96 bits and the scale within 0..28.
    return *Decimal::from_parts(static_cast<uint32_t>(magnitude), static_cast<uint32_t>(magnitude >> 32),
                                static_cast<uint32_t>(magnitude >> 64), negative && magnitude != 0, scale);
}

// m / 10, rounded half to even.
u128 divide_by_ten_rounded(u128 m) {
    const u128 quotient = m / 10;
    const u128 remainder = m % 10;
    if (remainder > 5 || (remainder == 5 && (quotient & 1) != 0)) return quotient + 1;
    return quotient;
}

struct Operand {
    u128 magnitude;
    uint32_t scale;
    bool negative;
};

Operand operand_of(const Decimal& d) { return {magnitude_of(d), d.scale(), d.is_negative() && !d.is_zero()}; }

std::optional<Decimal> add_operands(Operand a, Operand b) {
    // Bring both to one scale: raise the smaller scale while the magnitude allows, else lower
    // the larger one.
    while (a.scale != b.scale) {
        Operand& low = a.scale < b.scale ? a : b;
        Operand& high = a.scale < b.scale ? b : a;
        if (low.magnitude <= max_magnitude / 10) {
            low.magnitude *= 10;
            ++low.scale;
        } else {
            high.magnitude = divide_by_ten_rounded(high.magnitude);
            --high.scale;
        }
    }
    u128 magnitude;
    bool negative;
    if (a.negative == b.negative) {
        magnitude = a.magnitude + b.magnitude;
        negative = a.negative;
    } else if (a.magnitude >= b.magnitude) {
        magnitude = a.magnitude - b.magnitude;
        negative = a.negative;
    } else {
        magnitude = b.magnitude - a.magnitude;
        negative = b.negative;
    }
    uint32_t scale = a.scale;
    while (magnitude > max_magnitude) {
        if (scale == 0) return std::nullopt;
        magnitude = divide_by_ten_rounded(magnitude);
        --scale;
    }
    return make(magnitude, negative, scale);
}

}  // namespace

std::optional<Decimal> decimal_add(const Decimal& a, const Decimal& b) { return add_operands(operand_of(a), operand_of(b)); }

std::optional<Decimal> decimal_sub(const Decimal& a, const Decimal& b) {
    Operand negated = operand_of(b);
    negated.negative = !negated.negative && negated.magnitude != 0;
    return add_operands(operand_of(a), negated);
}

Decimal decimal_half(const Decimal& a) {
    const Operand x = operand_of(a);
    if ((x.magnitude & 1) == 0) return make(x.magnitude / 2, x.negative, x.scale);
    // An odd magnitude halves exactly one digit further: m / 2 = 5m / 10.
    if (x.scale < Decimal::max_scale && x.magnitude <= max_magnitude / 5)
        return make(x.magnitude * 5, x.negative, x.scale + 1);
    const u128 half = x.magnitude / 2;  // .5 rounds to the even neighbour
    return make((half & 1) != 0 ? half + 1 : half, x.negative, x.scale);
}

Decimal decimal_abs(const Decimal& a) {
    const Operand x = operand_of(a);
    return make(x.magnitude, false, x.scale);
}

}  // namespace tarvex::terminal
