#pragma once
// The exact decimal arithmetic the market state needs: footprint sums, the mid price of the book,
// the spread and the footprint distances. Results are exact except where the 96-bit range is
// reached: then a sum drops fraction digits (rounded half to even) like any decimal type at its
// limit, and a magnitude that cannot be held at all gives none.
#include <optional>

#include "tarvex/model/decimal.hpp"

namespace tarvex::terminal {

std::optional<model::Decimal> decimal_add(const model::Decimal& a, const model::Decimal& b);
std::optional<model::Decimal> decimal_sub(const model::Decimal& a, const model::Decimal& b);
model::Decimal decimal_half(const model::Decimal& a);
model::Decimal decimal_abs(const model::Decimal& a);

}  // namespace tarvex::terminal
