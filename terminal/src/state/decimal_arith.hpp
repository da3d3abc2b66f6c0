#pragma once
// The exact decimal arithmetic the market state needs beyond the model's checked sums: the mid
// price of the book.
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::terminal {

// Exact where a digit more fits; at the limits the last digit is rounded half to even.
model::Decimal decimal_half(const model::Decimal& a);

}  // namespace tarvex::terminal
