#pragma once
// Series that the momentum families' worked examples share.
#include <cstddef>
#include <vector>

#include "support/examples.hpp"

namespace tarvex::indicators::testing::momentum_series {

// count prices from start, each step above the one before (a step of 0: a constant price).
inline std::vector<Input> line(double start, double step, int count) {
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) out.push_back(price(start + step * i));
    return out;
}

// count candles of one price (open = high = low = close).
inline std::vector<Input> flat_run(double p, int count) {
    std::vector<Input> out;
    for (int i = 0; i < count; ++i) out.push_back(candle(p, p, p, p));
    return out;
}

// nones results without a value, then values.
inline Results none_then(size_t nones, Results values) {
    Results out(nones, none);
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

}  // namespace tarvex::indicators::testing::momentum_series
