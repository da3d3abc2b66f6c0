#pragma once
// What the breadth kinds read off one cross-section: how many rows advance, decline and carry
// each flag, and the volumes of the advancing and declining rows. A row advances when its change
// is above 0 and declines when it is below 0; a zero change is neither.
#include <bit>
#include <cstdint>
#include <span>

#include "tarvex/indicators/indicator_input.hpp"

namespace tarvex::indicators {

struct BreadthCounts {
    uint64_t advancing = 0;  // A
    uint64_t declining = 0;  // D
    uint64_t rows = 0;       // N
    uint64_t new_highs = 0;  // NH
    uint64_t new_lows = 0;   // NL
    uint64_t above_ma = 0;   // MA
    uint64_t pnf_buy = 0;    // PF
};

inline BreadthCounts count_breadth(std::span<const CrossSectionRow> rows) {
    BreadthCounts c;
    c.rows = rows.size();
    for (const CrossSectionRow& row : rows) {
        c.advancing += row.change > 0.0;
        c.declining += row.change < 0.0;
        c.new_highs += row.new_high;
        c.new_lows += row.new_low;
        c.above_ma += row.above_ma;
        c.pnf_buy += row.pnf_buy;
    }
    return c;
}

// a - b as a signed number.
inline double count_difference(uint64_t a, uint64_t b) {
    return static_cast<double>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

// max(n, 1) as a divisor: the integer maximum guards a count of nothing.
inline double guarded_count(uint64_t n) { return static_cast<double>(n > 1 ? n : 1); }

// a / max(b, 1).
inline double count_ratio(uint64_t a, uint64_t b) { return static_cast<double>(a) / guarded_count(b); }

struct BreadthVolumes {
    double advancing = -0.0;  // AV
    double declining = -0.0;  // DV
};

// Both sums start from -0.0 and add in row order. A row that does not count adds -0.0, which
// leaves every sum as it is, its sign included. The addend is chosen on the bits: the signs of
// the changes follow no pattern, so a branch would be mispredicted half the time.
inline BreadthVolumes sum_breadth_volumes(std::span<const CrossSectionRow> rows) {
    constexpr uint64_t NEGATIVE_ZERO = uint64_t{1} << 63;
    const auto counted = [](bool counts, uint64_t volume) {
        const uint64_t mask = uint64_t{0} - static_cast<uint64_t>(counts);
        return std::bit_cast<double>((volume & mask) | (NEGATIVE_ZERO & ~mask));
    };
    BreadthVolumes v;
    for (const CrossSectionRow& row : rows) {
        const auto volume = std::bit_cast<uint64_t>(row.volume);
        v.advancing += counted(row.change > 0.0, volume);
        v.declining += counted(row.change < 0.0, volume);
    }
    return v;
}

}  // namespace tarvex::indicators
