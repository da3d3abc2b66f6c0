#pragma once
// The last n price spreads own - ref of a two-market kind, with a copy oldest first, reserved at
// construction, that the passes of an update read.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarvex/indicators/indicator_input.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class SpreadWindow {
public:
    SpreadWindow() = default;
    // n at least 1; the owner's constructor has applied its checks.
    explicit SpreadWindow(uint64_t n) : spreads_(n), levels_(n) {}

    // After the pair read the spread enters (the oldest leaving when the window is full); the
    // window oldest first once it holds n spreads.
    std::optional<std::span<const double>> push(const IndicatorInput& input, std::string_view reference) {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        spreads_.push_evicting(pair->own - pair->reference);
        if (!spreads_.full()) return std::nullopt;
        size_t at = 0;
        spreads_.for_each([&](double v) { levels_[at++] = v; });
        return std::span<const double>(levels_);
    }
    uint64_t period() const { return spreads_.capacity(); }

private:
    Ring<double> spreads_;
    std::vector<double> levels_;
};

}  // namespace tarvex::indicators
