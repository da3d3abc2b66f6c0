#pragma once
// The three smoothed averages of the median price behind Alligator and GatorOscillator: jaw,
// teeth and lips, each seeded on its own, none displaced in time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/smma_state.hpp"

namespace tarvex::indicators {

struct AlligatorTriple {
    double jaw = 0.0;
    double teeth = 0.0;
    double lips = 0.0;
};

struct AlligatorLines {
    SmmaState jaw;
    SmmaState teeth;
    SmmaState lips;

    // Any period 0 is refused first; then jaw, teeth and lips in turn take the period rule. The
    // three need no order among themselves.
    static std::expected<AlligatorLines, IndicatorError> create(uint64_t jaw, uint64_t teeth, uint64_t lips) {
        if (jaw == 0 || teeth == 0 || lips == 0) return std::unexpected(IndicatorError::zero_period());
        auto j = SmmaState::create(jaw);
        if (!j) return std::unexpected(j.error());
        auto t = SmmaState::create(teeth);
        if (!t) return std::unexpected(t.error());
        auto l = SmmaState::create(lips);
        if (!l) return std::unexpected(l.error());
        return AlligatorLines{std::move(*j), std::move(*t), std::move(*l)};
    }

    // The first triple comes when the longest line has seeded.
    uint64_t warmup() const { return std::max({jaw.n, teeth.n, lips.n}); }
};

// One median price: all three lines are stepped; the triple once all three have values. A
// median that is not finite changes nothing.
inline std::optional<AlligatorTriple> alligator_lines_step(AlligatorLines& lines, double median) {
    if (!std::isfinite(median)) return std::nullopt;
    const auto lips = smma_update(lines.lips, median);
    const auto teeth = smma_update(lines.teeth, median);
    const auto jaw = smma_update(lines.jaw, median);
    if (!jaw || !teeth || !lips) return std::nullopt;
    return AlligatorTriple{*jaw, *teeth, *lips};
}

}  // namespace tarvex::indicators
