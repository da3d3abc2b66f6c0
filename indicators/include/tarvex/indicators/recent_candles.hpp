#pragma once
// The recent-candle buffer of the multi-candle patterns: the N - 1 candles before the current
// one, absent until received. It holds candles, not inputs, so an input without a candle leaves
// it as it was; once full it never empties, and every later candle yields a value.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "tarvex/indicators/candle_anatomy.hpp"
#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

template <size_t N>
class RecentCandles {
    static_assert(N >= 2, "a pattern of one candle keeps no buffer");

public:
    // Candle N is the current one, candle 1 the oldest. With a candle and a full buffer, the
    // pattern is asked on the measures of candles 1 to N (in that order) and answers +1, -1 or
    // 0; the current candle then enters the buffer.
    template <class Pattern>
    std::optional<double> step(const IndicatorInput& input, Pattern&& pattern) {
        if (!input.candle) return std::nullopt;
        window_[N - 1] = *input.candle;
        std::optional<double> answer;
        if (held_ == N - 1) answer = ask(pattern, std::make_index_sequence<N>{});
        shift();
        return answer;
    }

    static constexpr size_t warmup() { return N; }

private:
    template <class Pattern, size_t... I>
    double ask(Pattern& pattern, std::index_sequence<I...>) const {
        return pattern(CandleAnatomy(window_[I])...);
    }

    // Drops candle 1, moves the others one place towards the oldest end and keeps the current
    // candle as the newest entry.
    void shift() {
        std::copy(window_.begin() + 1, window_.end(), window_.begin());
        if (held_ < N - 1) ++held_;
    }

    // Entries 0 .. N - 2 are the buffer, oldest first (the newest `held_` of them present);
    // entry N - 1 holds the current candle while it is tested.
    std::array<Candle, N> window_{};
    size_t held_ = 0;
};

}  // namespace tarvex::indicators
