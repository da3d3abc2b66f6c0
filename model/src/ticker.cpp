/*
 * Reads a Ticker from a buffered JSON value and writes one back as JSON members. The reading is
 * driven by a table that pairs each key with a reader for one member, which read_record applies.
 * The writer spells out the same keys in the same order by hand, so a change to the fields has to
 * be made in both.
 */
#include "tarvex/model/ticker.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

constexpr FieldSpec<Ticker> ticker_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&Ticker::symbol>},
    {"last", Presence::Required, nullptr, fields::decimal<&Ticker::last>},
    {"bid", Presence::Required, nullptr, fields::decimal<&Ticker::bid>},
    {"ask", Presence::Required, nullptr, fields::decimal<&Ticker::ask>},
    {"volume", Presence::Required, nullptr, fields::decimal<&Ticker::volume>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&Ticker::timestamp>},
};
// The element count in the text is written by hand and must match the table.
constexpr RecordSpec<Ticker> ticker_record{"struct Ticker", "struct Ticker with 6 elements", ticker_fields};

}  // namespace

JsonResult<Ticker> Ticker::from_buffered(BufferedValue&& value) { return read_record(std::move(value), ticker_record); }

// Writes no braces; the caller supplies them.
void append_json_fields(std::string& out, const Ticker& ticker) {
    out += "\"symbol\":";
    append_json(out, ticker.symbol);
    out += ",\"last\":";
    append_json_decimal(out, ticker.last);
    out += ",\"bid\":";
    append_json_decimal(out, ticker.bid);
    out += ",\"ask\":";
    append_json_decimal(out, ticker.ask);
    out += ",\"volume\":";
    append_json_decimal(out, ticker.volume);
    out += ",\"timestamp\":";
    append_json_integer(out, ticker.timestamp);
}

}  // namespace tarvex::model
