/*
 * Reads a layout from JSON text and supplies the built-in one. Layout::from_json starts from a
 * record that already holds the default bindings and hands it to read_record, whose field table
 * leads to panel_specs_from_json and Keybinds::from_json. The latter goes through a table of its
 * own to bindings_from_json, which reads an object with free string keys. Each step returns a
 * JsonResult, so an error ends the read and travels back to the caller.
 */
#include "tarvex/model/layout.hpp"

#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

using Bindings = std::map<std::string, std::string>;

// Reads members until next_key yields no key, which marks the end of the object. Action names are
// not checked here, so an unknown one is stored like the others. After an error `bindings` may
// hold the members read so far, and bindings_from_json drops them.
JsonResult<void> read_bindings_body(TextReader& in, Bindings& bindings) {
    bool first = true;
    for (;;) {
        auto key = in.next_key(first);
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) return {};
        if (auto c = in.object_colon(); !c) return c;
        auto value = in.read_string();
        if (!value) return std::unexpected(std::move(value.error()));
        // The last occurrence of an action wins.
        bindings.insert_or_assign(std::move(**key), std::move(*value));
    }
}

JsonResult<void> bindings_field(TextReader& in, Keybinds& k) { return assign(k.bindings, bindings_from_json(in)); }
JsonResult<void> panels_field(TextReader& in, Layout& l) { return assign(l.panels, panel_specs_from_json(in)); }
JsonResult<void> keybinds_field(TextReader& in, Layout& l) { return assign(l.keybinds, Keybinds::from_json(in)); }

// Both records occur only in the configuration, so they have no buffered readers.
constexpr FieldSpec<Keybinds> keybinds_fields[] = {
    {"bindings", Presence::Required, bindings_field, nullptr},
};
// The expected-length text counts the rows of the field table, so adding a field means changing
// both.
constexpr RecordSpec<Keybinds> keybinds_record{"struct Keybinds", "struct Keybinds with 1 element", keybinds_fields};

constexpr FieldSpec<Layout> layout_fields[] = {
    {"panels", Presence::Required, panels_field, nullptr},
    {"keybinds", Presence::Defaulted, keybinds_field, nullptr},
};
constexpr RecordSpec<Layout> layout_record{"struct Layout", "struct Layout with 2 elements", layout_fields};

}  // namespace

JsonResult<Bindings> bindings_from_json(TextReader& in) {
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek != '{') return std::unexpected(in.peek_invalid_type("a map"));
    // The opening brace has only been peeked at so far; enter() must succeed before eat() consumes
    // it.
    if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
    in.eat();
    Bindings bindings;
    // The body's result passes through close_object whether it succeeded or failed, which is why
    // the member loop is a function of its own.
    if (auto r = in.close_object(read_bindings_body(in, bindings)); !r) return std::unexpected(std::move(r.error()));
    return bindings;
}

JsonResult<Keybinds> Keybinds::from_json(TextReader& in) { return read_record(in, keybinds_record); }

JsonResult<Layout> Layout::from_json(TextReader& in) {
    // A layout without "keybinds" keeps the default bindings; a given one replaces them whole.
    Layout initial;
    initial.keybinds = default_keybinds();
    return read_record(in, layout_record, std::move(initial));
}

Keybinds default_keybinds() {
    static constexpr std::pair<std::string_view, std::string_view> defaults[] = {
        {"quit", "q"},
        {"next_panel", "tab"},
        {"prev_panel", "backtab"},
        {"source_menu", "s"},
        {"add_symbol", "a"},
        {"remove_symbol", "d"},
        {"remove_source", "x"},
        {"next_symbol", "right"},
        {"prev_symbol", "left"},
        {"add_indicator", "i"},
        {"remove_indicator", "k"},
        {"set_timeframe", "t"},
        {"list_indicators", "l"},
        {"seek_back", ","},
        {"seek_forward", "."},
        {"scroll_up", "up"},
        {"scroll_down", "down"},
        {"save_recording", "w"},
        {"set_recording", "r"},
        {"add_panel", "p"},
        {"remove_panel", "o"},
        {"move_panel", "m"},
    };
    Keybinds k;
    // The action names must stay distinct: emplace keeps the first entry of a repeated action and
    // drops the later one.
    for (const auto& [action, key] : defaults) k.bindings.emplace(action, key);
    return k;
}

Layout default_layout() {
    Layout layout;
    // The five rectangles tile a 100 by 100 area without gaps or overlap: the left column is 70
    // wide with heights 70 + 30, the right one 30 wide with heights 35 + 35 + 30. Resizing one
    // means adjusting its neighbours.
    layout.panels = {
        PanelSpec{PanelKind::Chart, RectSpec{0, 0, 70, 70}, std::nullopt},
        PanelSpec{PanelKind::Book, RectSpec{70, 0, 30, 35}, std::nullopt},
        PanelSpec{PanelKind::Footprint, RectSpec{70, 35, 30, 35}, std::nullopt},
        PanelSpec{PanelKind::Tape, RectSpec{70, 70, 30, 30}, std::nullopt},
        PanelSpec{PanelKind::Watchlist, RectSpec{0, 70, 70, 30}, std::nullopt},
    };
    layout.keybinds = default_keybinds();
    return layout;
}

}  // namespace tarvex::model
