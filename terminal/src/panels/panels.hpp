/*
 * Declares the concrete panels that build_panel creates from the layout and that are then used
 * through the Panel interface. Each render is const and builds a new frame from the terminal it is
 * given, so a panel carries nothing over from one rendering to the next. The panels for a single
 * market look up its state with focused_state and still deliver a frame, holding the symbol, when
 * there is none. The watchlist ignores the source and symbol it is passed and goes through the
 * terminal's subscriptions instead.
 */
#pragma once
// The seven panel kinds. The chart, book, tape, footprint and bars panels hold their depth (1 to
// MAX_PANEL_DEPTH); the watchlist and the profile panel hold nothing.
#include <cstddef>
#include <cstdint>

#include "tarvex/terminal/panel.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

// The state of (source, symbol) in the terminal, or null when the market has none.
const SymbolState* focused_state(const Terminal& terminal, uint32_t source, const model::Symbol& symbol);

// Narrows the enumerator to one byte, so the values of PanelKind have to stay within 0 to 255 for
// the ids to remain distinct.
constexpr uint8_t kind_number(model::PanelKind kind) { return static_cast<uint8_t>(kind); }

class ChartPanel final : public Panel {
public:
    explicit ChartPanel(size_t depth) : depth_(depth) {}
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Chart); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;

private:
    size_t depth_;
};

// The depth counts for each side, so 12 allows up to 24 levels in all. The spread does not depend
// on it.
class BookPanel final : public Panel {
public:
    explicit BookPanel(size_t depth) : depth_(depth) {}
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Book); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;

private:
    size_t depth_;
};

// The depth is the largest number of trades shown; fewer are shown while the tape is shorter.
class TapePanel final : public Panel {
public:
    explicit TapePanel(size_t depth) : depth_(depth) {}
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Tape); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;

private:
    size_t depth_;
};

class WatchlistPanel final : public Panel {
public:
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Watchlist); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;
};

// The depth counts the levels above and below the last price together, so one side can fill it
// alone when the other has run out.
class FootprintPanel final : public Panel {
public:
    explicit FootprintPanel(size_t depth) : depth_(depth) {}
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Footprint); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;

private:
    size_t depth_;
};

// Shows every tracked profile in full, which is why there is no depth to hold.
class ProfilePanel final : public Panel {
public:
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Profile); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;
};

// The depth applies to each stream separately, not to the sum of their bars.
class BarsPanel final : public Panel {
public:
    explicit BarsPanel(size_t depth) : depth_(depth) {}
    uint8_t kind_id() const override { return kind_number(model::PanelKind::Bars); }
    void render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const override;

private:
    size_t depth_;
};

}  // namespace tarvex::terminal
