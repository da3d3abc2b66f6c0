#pragma once
// One panel of the layout: its kind, its rectangle on the layout grid and an optional depth.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// Variants in declaration order; the value is the kind id that panels report.
enum class PanelKind : uint8_t { Chart, Book, Tape, Watchlist, Footprint, Profile, Bars };

inline constexpr std::string_view panel_kind_names[] = {"Chart",     "Book",    "Tape", "Watchlist",
                                                        "Footprint", "Profile", "Bars"};
inline std::string_view panel_kind_name(PanelKind kind) { return panel_kind_names[static_cast<size_t>(kind)]; }

// An exact variant name, or the unknown-variant failure.
JsonResult<PanelKind> panel_kind_from_name(std::string_view name);
JsonResult<PanelKind> panel_kind_from_json(TextReader& in);
JsonResult<PanelKind> panel_kind_from_buffered(BufferedValue&& value);

// A panel rectangle in cells of the layout grid; no value is checked against the grid.
struct RectSpec {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;

    static JsonResult<RectSpec> from_json(TextReader& in);
    static JsonResult<RectSpec> from_buffered(BufferedValue&& value);
    friend bool operator==(const RectSpec&, const RectSpec&) = default;
};

struct PanelSpec {
    PanelKind kind = PanelKind::Chart;
    RectSpec rect;
    std::optional<uint64_t> depth;  // row count; the panel builder defaults and bounds it

    static JsonResult<PanelSpec> from_json(TextReader& in);
    static JsonResult<PanelSpec> from_buffered(BufferedValue&& value);
    friend bool operator==(const PanelSpec&, const PanelSpec&) = default;
};

JsonResult<std::vector<PanelSpec>> panel_specs_from_json(TextReader& in);

}  // namespace tarvex::model
