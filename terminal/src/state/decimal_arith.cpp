#include "state/decimal_arith.hpp"

namespace tarvex::terminal {

using model::Decimal;

Decimal decimal_half(const Decimal& a) {
    // Halving never leaves the range, so the division always has a value.
    return *model::checked_div(a, Decimal::from_u64(2));
}

}  // namespace tarvex::terminal
