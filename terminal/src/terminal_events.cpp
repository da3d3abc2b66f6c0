// Applying one market event to the state of its market, and what a trade's input record takes
// from every market together: the references and the breadth cross-section.
#include <cmath>

#include "tarvex/terminal/panel.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {

indicators::ReferencePrices Terminal::build_references(std::optional<uint32_t> restrict_source) const {
    indicators::ReferencePrices references;
    if (!needs_references_) return references;
    states.for_each([&](const StateEntry& entry) {
        if (restrict_source && entry.source != *restrict_source) return;
        const double last = entry.state.last.to_double();
        // The same market on several sources: the state inserted first gives the price.
        if (last > 0) references.try_emplace(symbol_text(entry.symbol), last);
    });
    return references;
}

std::optional<indicators::CrossSection> Terminal::build_cross_section(int64_t timestamp) const {
    if (!needs_cross_section_) return std::nullopt;
    indicators::CrossSection section;
    bool sound = true;
    states.for_each([&](const StateEntry& entry) {
        const BreadthState& breadth = entry.state.breadth;
        if (!breadth.has_data) return;
        if (!std::isfinite(breadth.change) || !std::isfinite(breadth.volume) || breadth.volume < 0) sound = false;
        section.rows.push_back(breadth.row());
    });
    if (!sound || section.rows.empty()) return std::nullopt;
    section.timestamp = timestamp;
    return section;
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
            state.apply_trade(*trade, std::move(references), std::move(cross_section));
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
