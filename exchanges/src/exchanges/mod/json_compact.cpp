/*
 * Writes a buffered value as JSON text without spaces, such as {"a":[1,null]}, by walking it
 * recursively.
 */
#include "json_compact.hpp"

#include <cmath>

#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::exchanges::detail {

// Appends after whatever out already holds. Nested calls write to the same string, so no piece is
// built apart and copied in, and the call depth follows the nesting of the value.
void append_compact_json(std::string& out, const model::BufferedValue& value) {
    using Kind = model::BufferedValue::Kind;
    switch (value.kind()) {
        case Kind::Null: out += "null"; return;
        case Kind::Bool: out += value.as_bool() ? "true" : "false"; return;
        // Unsigned and negative integers are separate kinds, so both are written as integers and
        // large ones lose no digits to a double.
        case Kind::Unsigned: model::append_json_integer(out, value.as_unsigned()); return;
        case Kind::Negative: model::append_json_integer(out, value.as_negative()); return;
        case Kind::Float:
            // JSON has no non-finite numbers; its writers put null in their place.
            if (std::isfinite(value.as_float())) model::append_frame_number(out, value.as_float());
            else out += "null";
            return;
        case Kind::Text: model::append_json_string(out, value.as_text()); return;
        case Kind::List: {
            out += '[';
            // The comma goes before each item but the first, so an empty list gives [].
            bool first = true;
            for (const auto& item : value.as_list()) {
                if (!first) out += ',';
                first = false;
                append_compact_json(out, item);
            }
            out += ']';
            return;
        }
        case Kind::Object: {
            out += '{';
            bool first = true;
            // Members come out in the order the object yields them.
            for (const auto& [key, item] : value.as_object()) {
                if (!first) out += ',';
                first = false;
                model::append_json_string(out, key);
                out += ':';
                append_compact_json(out, item);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace tarvex::exchanges::detail
