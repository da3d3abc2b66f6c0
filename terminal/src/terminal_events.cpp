// Applying one market event to the state of its market, and what a trade's input record takes
// from every market together: the references and the breadth cross-section.
#include <algorithm>
#include <cmath>

#include "tarvex/terminal/panel.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {

indicators::ReferencePrices Terminal::build_references(std::optional<uint32_t> restrict_source) {
    reference_scratch_.clear();
    if (!needs_references_) return {};
    if (by_market_text_generation_ != states.generation()) {
        by_market_text_.clear();
        states.for_each([&](const StateEntry& entry) { by_market_text_.push_back({&entry, by_market_text_.size()}); });
        // Insertion order breaks ties between sources, as a stable sort would.
        std::ranges::sort(by_market_text_, [](const OrderedEntry& a, const OrderedEntry& b) {
            if (a.entry->market_text != b.entry->market_text) return a.entry->market_text < b.entry->market_text;
            return a.order < b.order;
        });
        by_market_text_generation_ = states.generation();
    }
    for (const auto& [entry, order] : by_market_text_) {
        if (restrict_source && entry->source != *restrict_source) continue;
        // The same market on several sources: the first inserted state with a price gives it.
        if (!reference_scratch_.empty() && reference_scratch_.back().market == entry->market_text) continue;
        const double last = entry->state.last.to_double();
        if (last > 0) reference_scratch_.push_back({entry->market_text, last});
    }
    return indicators::ReferencePrices(reference_scratch_);
}

std::optional<indicators::CrossSection> Terminal::build_cross_section(int64_t timestamp) {
    if (!needs_cross_section_) return std::nullopt;
    cross_section_scratch_.clear();
    bool sound = true;
    states.for_each([&](const StateEntry& entry) {
        const BreadthState& breadth = entry.state.breadth;
        if (!breadth.has_data) return;
        if (!std::isfinite(breadth.change) || !std::isfinite(breadth.volume) || breadth.volume < 0) sound = false;
        cross_section_scratch_.push_back(breadth.row());
    });
    if (!sound || cross_section_scratch_.empty()) return std::nullopt;
    return indicators::CrossSection{cross_section_scratch_, timestamp};
}

void Terminal::apply_event(uint32_t source, const model::Symbol& symbol, const model::Event& event,
                           std::optional<uint32_t> restrict_source) {
    const auto* trade = std::get_if<model::TradePrint>(&event.value);
    // Both read the markets as they stand before this event; only a trade's input uses them.
    indicators::ReferencePrices references;
    std::optional<indicators::CrossSection> cross_section;
    if (trade) {
        references = build_references(restrict_source);
        cross_section = build_cross_section(trade->timestamp);
    }

    // A negative quantity drops the trade whole: no state either.
    if (trade && trade->quantity.is_negative() && !trade->quantity.is_zero()) return;
    SymbolState& state = state_for(source, symbol);
    switch (event.kind()) {
        case model::EventKind::Trade:
            state.apply_trade(*trade, references, cross_section);
            break;
        case model::EventKind::Ticker:
            state.apply_ticker(std::get<model::Ticker>(event.value));
            break;
        case model::EventKind::BookSnapshot:
            state.apply_book_snapshot(std::get<model::OrderBookSnapshot>(event.value));
            break;
        case model::EventKind::BookDelta:
            state.apply_book_delta(std::get<model::BookDelta>(event.value));
            break;
        case model::EventKind::OrderUpdate:
        case model::EventKind::BalanceUpdate:
        case model::EventKind::Subscribed:
        case model::EventKind::Disconnected:
        case model::EventKind::Reconnected:
        case model::EventKind::Derivatives:
            break;  // the state exists now; nothing in it changes
    }
}

}  // namespace tarvex::terminal
