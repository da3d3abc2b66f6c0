/*
 * Reads a TradePrint from a buffered JSON value and writes one back as JSON members. A table of
 * keys and member readers is handed to read_record for reading, while the writer lists the same
 * keys in the same order itself. Both have to change together when a field does.
 */
#include "tarvex/model/trade_print.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

constexpr FieldSpec<TradePrint> trade_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&TradePrint::symbol>},
    {"price", Presence::Required, nullptr, fields::decimal<&TradePrint::price>},
    {"quantity", Presence::Required, nullptr, fields::decimal<&TradePrint::quantity>},
    {"aggressor", Presence::Required, nullptr, fields::side<&TradePrint::aggressor>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&TradePrint::timestamp>},
};
// The number of elements in the text is kept by hand and must equal the rows above.
constexpr RecordSpec<TradePrint> trade_record{"struct TradePrint", "struct TradePrint with 5 elements", trade_fields};

}  // namespace

JsonResult<TradePrint> TradePrint::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), trade_record);
}

// Only the members are appended, without the enclosing braces, which are left to the caller.
void append_json_fields(std::string& out, const TradePrint& trade) {
    out += "\"symbol\":";
    append_json(out, trade.symbol);
    out += ",\"price\":";
    append_json_decimal(out, trade.price);
    out += ",\"quantity\":";
    append_json_decimal(out, trade.quantity);
    out += ",\"aggressor\":";
    append_json(out, trade.aggressor);
    out += ",\"timestamp\":";
    append_json_integer(out, trade.timestamp);
}

}  // namespace tarvex::model
