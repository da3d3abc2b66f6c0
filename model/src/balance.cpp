/*
 * Reads a Balance, or a list of them, from a buffered JSON value and writes one back as JSON.
 * Reading is driven by a table that ties each name to a member and its reader, while append_json
 * spells out the same names by hand, so a renamed or added field has to change in both places.
 */
#include "tarvex/model/balance.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

constexpr FieldSpec<Balance> balance_fields[] = {
    {"asset", Presence::Required, nullptr, fields::text<&Balance::asset>},
    {"free", Presence::Required, nullptr, fields::decimal<&Balance::free>},
    {"locked", Presence::Required, nullptr, fields::decimal<&Balance::locked>},
};
// The count in the second text is written by hand and has to follow the number of rows above.
constexpr RecordSpec<Balance> balance_record{"struct Balance", "struct Balance with 3 elements", balance_fields};

}  // namespace

JsonResult<Balance> Balance::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), balance_record);
}

JsonResult<std::vector<Balance>> balances_from_buffered(BufferedValue&& value) {
    return read_list<Balance>(std::move(value), [](BufferedValue&& v) { return Balance::from_buffered(std::move(v)); });
}

void append_json(std::string& out, const Balance& balance) {
    out += "{\"asset\":";
    append_json_string(out, balance.asset);
    out += ",\"free\":";
    append_json_decimal(out, balance.free);
    out += ",\"locked\":";
    append_json_decimal(out, balance.locked);
    out += '}';
}

}  // namespace tarvex::model
