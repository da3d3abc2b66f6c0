/*
 * Converts symbols and sides between JSON and their own types. Reading starts from buffered values
 * and relies on a field table or a list of names, while writing appends compact JSON to the
 * caller's string.
 */
#include "tarvex/model/symbol.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// The empty slot is the reader for text. Symbols are read here from buffered values only, so this
// table cannot serve a text-driven record read until those slots are filled.
constexpr FieldSpec<Symbol> symbol_fields[] = {
    {"base", Presence::Required, nullptr, fields::text<&Symbol::base>},
    {"quote", Presence::Required, nullptr, fields::text<&Symbol::quote>},
};
constexpr RecordSpec<Symbol> symbol_record{"struct Symbol", "struct Symbol with 2 elements", symbol_fields};

}  // namespace

JsonResult<Symbol> Symbol::from_buffered(BufferedValue&& value) { return read_record(std::move(value), symbol_record); }

void append_json(std::string& out, const Symbol& symbol) {
    out += "{\"base\":";
    append_json_string(out, symbol.base);
    out += ",\"quote\":";
    append_json_string(out, symbol.quote);
    out += '}';
}

JsonResult<Side> side_from_buffered(BufferedValue&& value) {
    auto index = read_unit_enum(std::move(value), side_names);
    if (!index) return std::unexpected(std::move(index.error()));
    // The index is the position in side_names, so that list must keep the order of the Side
    // enumerators.
    return static_cast<Side>(*index);
}

// The name goes out without escaping, so side names must not contain quotes, backslashes or
// control characters.
void append_json(std::string& out, Side side) {
    out += '"';
    out += side_name(side);
    out += '"';
}

}  // namespace tarvex::model
