#pragma once
// What the order-book kinds read off a book: the best quotes, and the imbalance of the
// quantities resting on the two sides over the best level, the first n levels or the whole book.
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

struct BestQuotes {
    DepthLevel bid;
    DepthLevel ask;
};

// The first level of each side; none when either side is empty.
inline std::optional<BestQuotes> best_quotes(const BookDepth& book) {
    if (book.bids.empty() || book.asks.empty()) return std::nullopt;
    return BestQuotes{book.bids.front(), book.asks.front()};
}

// The quantities of the first `levels` levels of one side (all of them when it has fewer), best
// level first, from -0.0. An empty side sums to zero.
inline double side_depth(std::span<const DepthLevel> side, size_t levels) {
    double sum = -0.0;
    const size_t count = side.size() < levels ? side.size() : levels;
    for (size_t i = 0; i < count; ++i) sum += side[i].quantity;
    return sum;
}

// (bid - ask) / (bid + ask), 0.0 when nothing rests on either side. A quantity that is not finite
// makes the imbalance not finite, so nothing is answered.
inline std::optional<double> depth_imbalance(double bid, double ask) {
    const double total = bid + ask;
    if (std::isnan(total)) return std::nullopt;
    return only_finite(total > 0.0 ? (bid - ask) / total : 0.0);
}

}  // namespace tarvex::indicators
