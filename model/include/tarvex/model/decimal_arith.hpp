#pragma once
// Checked arithmetic on exact decimals. A result keeps every digit it can: the scale of a sum is
// the larger of the two scales, of a product the sum of both, and a quotient carries as many
// fraction digits as it needs, up to 28. Where the 96-bit magnitude or the scale limit of 28 is
// reached, fraction digits are dropped and the last kept digit is rounded half to even from the
// exact value; a result whose whole part does not fit, and a division by zero, give none.
#include <optional>

#include "tarvex/model/decimal.hpp"

namespace tarvex::model {

std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b);
std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b);
std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b);
std::optional<Decimal> checked_div(const Decimal& a, const Decimal& b);
// The remainder of the truncated quotient: the sign of `a`, the larger of the two scales
// (0.015 rem 0.01 is 0.005, -7 rem 2 is -1).
std::optional<Decimal> checked_rem(const Decimal& a, const Decimal& b);
// The value without its sign, at the same scale; it always fits (|-1.50| is 1.50).
Decimal decimal_abs(const Decimal& a);

}  // namespace tarvex::model
