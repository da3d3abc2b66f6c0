#pragma once
// Candles carry the start of their bucket in milliseconds since the Unix epoch. Venues that give
// the start in whole seconds (HTX's kline "id", and others') have it scaled here before the
// candle is built.
#include <cstdint>
#include <expected>
#include <string_view>

namespace tarvex::exchanges {

// `seconds` x 1000; a start whose milliseconds leave the signed 64-bit range fails with the
// integer reader's out-of-range reason (integer_too_large or integer_too_small of
// number_texts.hpp), so the venue fails the row as its time reader fails on a time out of range.
std::expected<int64_t, std::string_view> candle_start_from_seconds(int64_t seconds);

}  // namespace tarvex::exchanges
