// Traded volume by price, bounded to the levels nearest the trading.
#include "state/decimal_arith.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

void Footprint::add(const Decimal& price, const Decimal& quantity, model::Side aggressor) {
    auto level = levels_.find(price);
    if (level == levels_.end()) {
        if (spare_) {
            spare_.key() = price;
            spare_.mapped() = FootprintLevel{};
            level = levels_.insert(std::move(spare_)).position;
        } else {
            level = levels_.emplace(price, FootprintLevel{}).first;
        }
    }
    Decimal& sum = aggressor == model::Side::Buy ? level->second.buy : level->second.sell;
    // A sum beyond the decimal range keeps its last value.
    if (const auto next = model::checked_add(sum, quantity)) sum = *next;

    while (levels_.size() > FOOTPRINT_LEVEL_LIMIT) {
        const auto lowest = levels_.begin();
        const auto highest = std::prev(levels_.end());
        const auto a = model::checked_sub(price, lowest->first);   // to the lowest level
        const auto b = model::checked_sub(highest->first, price);  // to the highest level
        bool remove_lowest;
        if (a && b) {
            if (b->is_zero()) remove_lowest = true;
            else if (a->is_zero()) remove_lowest = false;
            else remove_lowest = *a >= *b;
        } else {
            // Only near the decimal range limit: measure in floating point.
            const double p = price.to_double();
            remove_lowest = p - lowest->first.to_double() >= highest->first.to_double() - p;
        }
        // The node is kept for the next new level.
        spare_ = levels_.extract(remove_lowest ? lowest : highest);
    }
}

}  // namespace tarvex::terminal
