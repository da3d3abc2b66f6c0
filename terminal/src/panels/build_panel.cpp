// Building panels from the layout, and what every focused panel shares.
#include "panels/panels.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {

// The 0 stands for kinds that have no depth, and build_panel does not pass it on to those panels.
size_t default_panel_depth(model::PanelKind kind) {
    switch (kind) {
        case model::PanelKind::Chart: return 120;
        case model::PanelKind::Book: return 12;
        case model::PanelKind::Tape: return 24;
        case model::PanelKind::Footprint: return 12;
        case model::PanelKind::Bars: return 12;
        case model::PanelKind::Watchlist:
        case model::PanelKind::Profile: return 0;
    }
    // Reached only if kind holds a value that is none of the enumerators.
    return 0;
}

// A missing depth takes the default of its kind, while a given one is brought into 1 to
// MAX_PANEL_DEPTH. For a book, no depth gives 12 and a depth of 0 gives 1.
size_t panel_depth(const model::PanelSpec& spec) {
    if (!spec.depth) return default_panel_depth(spec.kind);
    if (*spec.depth == 0) return 1;
    if (*spec.depth > MAX_PANEL_DEPTH) return MAX_PANEL_DEPTH;
    // The upper limit was tested before this cast, so the value cannot be cut short by it.
    return static_cast<size_t>(*spec.depth);
}

// The depth is settled here once, and the panels use it unchecked in each rendering.
PanelBox build_panel(const model::PanelSpec& spec) {
    const size_t depth = panel_depth(spec);
    switch (spec.kind) {
        case model::PanelKind::Chart: return std::make_unique<ChartPanel>(depth);
        case model::PanelKind::Book: return std::make_unique<BookPanel>(depth);
        case model::PanelKind::Tape: return std::make_unique<TapePanel>(depth);
        case model::PanelKind::Watchlist: return std::make_unique<WatchlistPanel>();
        case model::PanelKind::Footprint: return std::make_unique<FootprintPanel>(depth);
        case model::PanelKind::Profile: return std::make_unique<ProfilePanel>();
        case model::PanelKind::Bars: return std::make_unique<BarsPanel>(depth);
    }
    return std::make_unique<WatchlistPanel>();  // unreachable: every kind is handled above
}

std::string symbol_text(const model::Symbol& symbol) {
    std::string text;
    // The exact final length, with 1 for the slash, so the text is allocated at most once.
    text.reserve(symbol.base.size() + 1 + symbol.quote.size());
    text += symbol.base;
    text += '/';
    text += symbol.quote;
    return text;
}

// Panels reach the terminal through this function, which spares them the include of terminal.hpp.
const SymbolState* focused_state(const Terminal& terminal, uint32_t source, const model::Symbol& symbol) {
    return terminal.find_state(source, symbol);
}

}  // namespace tarvex::terminal
