#pragma once
// A span of time as whole seconds and nanoseconds: wide enough for any delay a server may ask
// for (Retry-After holds up to 2^64 seconds), which std::chrono::nanoseconds is not.
#include <chrono>
#include <compare>
#include <cstdint>

namespace tarvex::model {

struct Duration {
    uint64_t seconds = 0;
    uint32_t nanos = 0;  // below 1,000,000,000

    static constexpr Duration from_secs(uint64_t s) { return {s, 0}; }
    static constexpr Duration from_millis(uint64_t ms) {
        return {ms / 1000, static_cast<uint32_t>((ms % 1000) * 1'000'000)};
    }

    constexpr bool is_zero() const { return seconds == 0 && nanos == 0; }
    constexpr double as_secs_f64() const {
        return static_cast<double>(seconds) + static_cast<double>(nanos) / 1'000'000'000.0;
    }
    // Whole milliseconds, the sub-millisecond part dropped; saturates at the largest u64.
    constexpr uint64_t as_millis_saturating() const {
        constexpr uint64_t max = UINT64_MAX;
        if (seconds > max / 1000) return max;
        const uint64_t whole = seconds * 1000;
        const uint64_t part = nanos / 1'000'000;
        return whole > max - part ? max : whole + part;
    }
    // For handing to the standard library's clocks and sleeps; saturates at the largest count.
    std::chrono::nanoseconds as_chrono_saturating() const {
        constexpr uint64_t max_secs = static_cast<uint64_t>(INT64_MAX) / 1'000'000'000 - 1;
        if (seconds > max_secs) return std::chrono::nanoseconds::max();
        return std::chrono::nanoseconds(static_cast<int64_t>(seconds) * 1'000'000'000 + nanos);
    }

    friend constexpr auto operator<=>(const Duration&, const Duration&) = default;
};

}  // namespace tarvex::model
