#pragma once
// Properties that every kind of a family shares, checked one parameter list at a time: the
// warm-up it answers and the first value with exactly that input, finite values only, and refused
// inputs (a price that is not finite; for the candle kinds an input without a candle) leaving the
// state as it was and no components behind.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {

// A varied candle series around 100: every close differs from the one before.
std::vector<Input> varied_candles(size_t count);

// Builds `kind` with `params`, expects `warmup` as its answer, and feeds `series`: every value is
// finite and the first comes with input number `warmup`.
void expect_warmup_and_first_value(std::string_view kind, const std::vector<double>& params, uint64_t warmup,
                                   const std::vector<Input>& series);

// Feeds `clean` to two instances and, to one of them, the refused inputs after every clean one:
// both give the same values and components, and each refused input gives none and empties the
// components.
void expect_refused_inputs_change_nothing(std::string_view kind, const std::vector<double>& params, bool reads_candle,
                                          const std::vector<Input>& clean);

}  // namespace tarvex::indicators::testing
