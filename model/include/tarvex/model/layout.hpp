#pragma once
// The layout: the panels rendered into every frame, each with a rectangle on the layout grid,
// and the host's key bindings, with the built-in defaults.
#include <map>
#include <string>
#include <vector>

#include "tarvex/model/json_error.hpp"
#include "tarvex/model/panel_spec.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// Action name to key name. Kept with the configuration and acted on by nothing in the system.
struct Keybinds {
    std::map<std::string, std::string> bindings;

    static JsonResult<Keybinds> from_json(TextReader& in);
    friend bool operator==(const Keybinds&, const Keybinds&) = default;
};

struct Layout {
    std::vector<PanelSpec> panels;  // the order in which panels are built and rendered
    Keybinds keybinds;

    static JsonResult<Layout> from_json(TextReader& in);
    friend bool operator==(const Layout&, const Layout&) = default;
};

// A JSON object of texts; a repeated action keeps its last key.
JsonResult<std::map<std::string, std::string>> bindings_from_json(TextReader& in);

// Five panels tiling a 100 by 100 grid, with the default key bindings; a fresh value each call.
Layout default_layout();
// The 22 default bindings.
Keybinds default_keybinds();

}  // namespace tarvex::model
