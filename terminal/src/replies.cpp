/*
 * Builds the JSON text of two replies, the catalogue of indicators, profiles and bar types, and
 * the position in a replay. The text is put together by hand on a plain string, without a
 * JsonSink, so every comma and brace is written explicitly. Whoever adds a member has to add the
 * comma before it as well.
 */
#include "replies.hpp"

#include <cmath>
#include <span>
#include <string_view>

#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::terminal {
namespace {

// A first allocation and not a limit; a long catalogue grows beyond it.
constexpr size_t REPLY_RESERVE = 128;

// Writes null for a parameter that is not finite, so the later ones keep their positions.
void append_params(std::string& out, std::span<const double> params) {
    out += '[';
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) out += ',';
        if (std::isfinite(params[i]))
            model::append_frame_number(out, params[i]);
        else
            out += "null";
    }
    out += ']';
}

// Writes the key and its list but no comma before them, which is left to the caller.
void append_kind_params_list(std::string& out, std::string_view key, std::span<const indicators::ExampleParams> rows) {
    model::append_json_key(out, key);
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += ',';
        out += '{';
        model::append_json_key(out, "kind");
        model::append_json_string(out, rows[i].name);
        out += ',';
        model::append_json_key(out, "params");
        append_params(out, rows[i].params);
        out += '}';
    }
    out += ']';
}

}  // namespace

// Collects the rows first and then writes them in the order received, each as one object.
std::string write_catalogue_reply() {
    const std::vector<indicators::CatalogueRow> rows = indicators::catalogue_rows();
    std::string out;
    out.reserve(REPLY_RESERVE);
    out += '{';
    model::append_json_key(out, "indicators");
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
        const indicators::CatalogueRow& row = rows[i];
        if (i) out += ',';
        out += '{';
        model::append_json_key(out, "kind");
        model::append_json_string(out, row.kind);
        out += ',';
        model::append_json_key(out, "params");
        append_params(out, row.params);
        out += ',';
        model::append_json_key(out, "needs_reference");
        out += row.needs_reference ? "true" : "false";
        // Only the alias rows carry the member at all; the others have no "alias_of", not a null.
        if (row.alias_of) {
            out += ',';
            model::append_json_key(out, "alias_of");
            model::append_json_string(out, *row.alias_of);
        }
        out += '}';
    }
    // Closes the indicator list and already holds the comma for "profiles", since the helper adds
    // none.
    out += "],";
    append_kind_params_list(out, "profiles", indicators::profile_kinds());
    out += ',';
    append_kind_params_list(out, "bar_types", indicators::bar_types());
    out += '}';
    return out;
}

// Both numbers are written as they come in, as integers, and the cursor is not compared with the
// length.
std::string write_replay_position_reply(uint64_t cursor, uint64_t length) {
    std::string out;
    out.reserve(REPLY_RESERVE);
    out += '{';
    model::append_json_key(out, "cursor");
    model::append_json_integer(out, cursor);
    out += ',';
    model::append_json_key(out, "length");
    model::append_json_integer(out, length);
    out += '}';
    return out;
}

}  // namespace tarvex::terminal
