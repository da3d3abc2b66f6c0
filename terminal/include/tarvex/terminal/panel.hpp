#pragma once
// Panels: one box per layout entry. After each command that answers with a frame, every panel
// renders the focused market into a PanelFrame, a plain record of numbers and texts copied out
// of the terminal, which the frame writer turns into one JSON object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvex/model/candle.hpp"
#include "tarvex/model/panel_spec.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/indicators/bar_builder.hpp"

namespace tarvex::terminal {

class Terminal;

inline constexpr size_t MAX_PANEL_DEPTH = 512;

struct WatchlistRow {
    uint32_t source = 0;
    std::string symbol;
    double last = 0.0;
    double bid = 0.0;
    double ask = 0.0;
    double volume = 0.0;
    double change = 0.0;  // percent since the market's first price
};

struct PriceLevelRow {
    double price = 0.0;
    double quantity = 0.0;
};

struct PrintRow {
    double price = 0.0;
    double quantity = 0.0;
    std::string_view side;  // "buy" or "sell"
    int64_t timestamp = 0;
};

struct FootprintRow {
    double price = 0.0;
    double buy = 0.0;
    double sell = 0.0;
};

struct ProfileRow {
    std::string label;
    std::vector<double> bins;
    std::optional<double> price_low;
    std::optional<double> price_high;
};

struct BarStreamRow {
    std::string label;
    std::vector<indicators::Bar> bars;
};

struct IndicatorField {
    std::string name;
    double value = 0.0;
};

struct IndicatorRow {
    std::string name;
    std::optional<double> value;
    std::vector<IndicatorField> fields;
    std::vector<double> series;
};

struct ChartFrame {
    std::string symbol;
    double last = 0.0;
    std::vector<double> series;
    std::vector<model::Candle> bars;
    std::optional<model::Candle> forming;
    std::vector<IndicatorRow> indicators;
};

struct BookFrame {
    std::string symbol;
    std::vector<PriceLevelRow> bids;  // from the highest price down
    std::vector<PriceLevelRow> asks;  // from the lowest price up
    std::optional<double> spread;
};

struct TapeFrame {
    std::string symbol;
    std::vector<PrintRow> prints;  // newest first
};

struct WatchlistFrame {
    std::vector<WatchlistRow> rows;
};

struct FootprintFrame {
    std::string symbol;
    std::vector<FootprintRow> levels;  // from the highest price down
};

struct ProfileFrame {
    std::string symbol;
    std::vector<ProfileRow> profiles;
};

struct BarsFrame {
    std::string symbol;
    std::vector<BarStreamRow> streams;
};

// Alternatives in the order of PanelKind.
struct PanelFrame {
    using Variant = std::variant<ChartFrame, BookFrame, TapeFrame, WatchlistFrame, FootprintFrame, ProfileFrame,
                                 BarsFrame>;
    Variant value;
};

class Panel {
public:
    virtual ~Panel() = default;
    // The PanelKind number: Chart 0 to Bars 6.
    virtual uint8_t kind_id() const = 0;
    // Fills `out` with this kind's frame for the market (source, symbol); reads the terminal only.
    virtual void render(PanelFrame& out, const Terminal& terminal, uint32_t source,
                        const model::Symbol& symbol) const = 0;
};

using PanelBox = std::unique_ptr<Panel>;

// The kind's implementation with its depth: the kind's default when the PanelSpec gives none, then
// bounded to 1..MAX_PANEL_DEPTH. Never fails.
PanelBox build_panel(const model::PanelSpec& spec);

// The kind's default depth (Chart 120, Book 12, Tape 24, Footprint 12, Bars 12; 0 for the kinds
// without depth) and the bounded depth a spec gives.
size_t default_panel_depth(model::PanelKind kind);
size_t panel_depth(const model::PanelSpec& spec);

// base, "/", quote.
std::string symbol_text(const model::Symbol& symbol);

}  // namespace tarvex::terminal
