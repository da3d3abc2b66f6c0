// The footprint: the price levels nearest the last price, from the highest price down.
#include <algorithm>

#include "panels/panels.hpp"
#include "state/decimal_arith.hpp"

namespace tarvex::terminal {
namespace {

// True when the lower level is strictly nearer to `last` than the upper one; the distances are
// exact, and taken in floating point only near the decimal range limit.
bool lower_is_nearer(const Decimal& upper, const Decimal& lower, const Decimal& last) {
    const auto up = model::checked_sub(upper, last);
    const auto down = model::checked_sub(last, lower);
    if (up && down) return *down < *up;
    return last.to_double() - lower.to_double() < upper.to_double() - last.to_double();
}

}  // namespace

void FootprintPanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source,
                            const model::Symbol& symbol) const {
    FootprintFrame footprint;
    footprint.symbol = symbol_text(symbol);
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        const auto& levels = state->footprint.levels();
        const Decimal& last = state->last;
        // Two cursors walk outward from the last price: up over the levels at or above it, down
        // over those below it. An equal distance goes to the level above.
        auto up = levels.lower_bound(last);
        auto down = std::make_reverse_iterator(up);
        std::vector<Footprint::Levels::const_iterator> taken;
        taken.reserve(std::min(depth_, levels.size()));
        while (taken.size() < depth_) {
            const bool has_up = up != levels.end();
            const bool has_down = down != levels.rend();
            if (has_up && has_down) {
                if (lower_is_nearer(up->first, down->first, last)) {
                    taken.push_back(std::prev(down.base()));
                    ++down;
                } else {
                    taken.push_back(up++);
                }
            } else if (has_up) {
                taken.push_back(up++);
            } else if (has_down) {
                taken.push_back(std::prev(down.base()));
                ++down;
            } else {
                break;
            }
        }
        std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a->first > b->first; });
        footprint.levels.reserve(taken.size());
        for (const auto& level : taken)
            footprint.levels.push_back(
                {level->first.to_double(), level->second.buy.to_double(), level->second.sell.to_double()});
    }
    out.value = std::move(footprint);
}

}  // namespace tarvex::terminal
