#pragma once
// The answers to outputs, warmup, needs_reference and needs_book that kinds of every family
// share. They read only values fixed when the kind was built, so a kind answers the same for
// its whole life.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tarvex/indicators/indicator.hpp"

namespace tarvex::indicators::slots {

// Single-value kinds: the empty list, which owns no storage.
inline IndicatorOutputs no_outputs() { return {}; }

// Kinds whose first value needs a fixed number of inputs (one, two or three candles).
template <size_t K>
constexpr size_t constant_warmup() { return K; }

// The kind's window length, positional parameter 0 as read.
constexpr size_t window_warmup(uint64_t n) { return static_cast<size_t>(n); }

// The window length plus the one earlier input that a difference needs.
constexpr size_t window_plus_one_warmup(uint64_t n) { return static_cast<size_t>(n) + 1; }

// The slow length, positional parameter 1.
constexpr size_t slow_length_warmup(uint64_t slow) { return static_cast<size_t>(slow); }

// The detrended price oscillator's buffer: the larger of n and n / 2 + 2.
constexpr uint64_t dpo_buffer_length(uint64_t n) { return std::max<uint64_t>(n, n / 2 + 2); }

// The fixed window of LongLine and ShortLine.
inline constexpr size_t LINE_WINDOW = 5;

}  // namespace tarvex::indicators::slots
