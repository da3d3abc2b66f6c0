#pragma once
// The recent-candle buffer of the multi-candle patterns: the N - 1 candles before the current
// one, absent until received. It holds candles, not inputs, so an input without a candle leaves
// it as it was; once full it never empties, and every later candle yields a value. Each candle's
// measures are taken once, as it arrives, and kept with its prices.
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
    // 0; the current candle then takes the place of candle 1, which leaves.
    template <class Pattern>
    std::optional<double> step(const IndicatorInput& input, Pattern&& pattern) {
        if (!input.candle) return std::nullopt;
        const CandleAnatomy current(*input.candle);
        if (held_ < PREVIOUS) {
            previous_[held_++] = current;
            return std::nullopt;
        }
        const double answer = ask(pattern, current, std::make_index_sequence<PREVIOUS>{});
        previous_[oldest_] = current;
        oldest_ = oldest_ + 1 == PREVIOUS ? 0 : oldest_ + 1;
        return answer;
    }

    static constexpr size_t warmup() { return N; }

private:
    static constexpr size_t PREVIOUS = N - 1;

    template <class Pattern, size_t... I>
    double ask(Pattern& pattern, const CandleAnatomy& current, std::index_sequence<I...>) const {
        return pattern(previous_[(oldest_ + I) % PREVIOUS]..., current);
    }

    // The candles before the current one, a ring whose oldest entry is at `oldest_` once all
    // N - 1 are held (filled in order from entry 0 before that).
    std::array<CandleAnatomy, PREVIOUS> previous_{};
    size_t oldest_ = 0;
    size_t held_ = 0;
};

}  // namespace tarvex::indicators
