/*
 * Reads and writes order book snapshots, book deltas and their price levels. On the way in, a
 * field table per record tells read_record which function fills which member; the bid and ask rows
 * lead to book_levels_from_buffered, whose items are read through the BookLevel table. On the way
 * out, append_json_fields writes the members in table order and passes each side to the vector
 * overload of append_json. Nothing here sorts levels, joins equal prices or compares update ids.
 */
#include "tarvex/model/order_book.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// One reader for every member that holds a list of levels. The member pointer is a template
// argument, so each use in the tables below is a separate plain function whose address can stand
// in a constexpr row.
template <auto M>
JsonResult<void> levels(BufferedValue&& v, fields::record_of<M>& r) {
    return assign(r.*M, book_levels_from_buffered(std::move(v)));
}

// The order of the rows counts as well as the names, since a record can also come in positional
// form, with one element per field.
constexpr FieldSpec<BookLevel> level_fields[] = {
    {"price", Presence::Required, nullptr, fields::decimal<&BookLevel::price>},
    {"quantity", Presence::Required, nullptr, fields::decimal<&BookLevel::quantity>},
};
constexpr RecordSpec<BookLevel> level_record{"struct BookLevel", "struct BookLevel with 2 elements", level_fields};

constexpr FieldSpec<OrderBookSnapshot> snapshot_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&OrderBookSnapshot::symbol>},
    {"last_update_id", Presence::Required, nullptr, fields::u64<&OrderBookSnapshot::last_update_id>},
    {"bids", Presence::Required, nullptr, levels<&OrderBookSnapshot::bids>},
    {"asks", Presence::Required, nullptr, levels<&OrderBookSnapshot::asks>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&OrderBookSnapshot::timestamp>},
};
constexpr RecordSpec<OrderBookSnapshot> snapshot_record{"struct OrderBookSnapshot",
                                                        "struct OrderBookSnapshot with 5 elements", snapshot_fields};

constexpr FieldSpec<BookDelta> delta_fields[] = {
    {"symbol", Presence::Required, nullptr, fields::symbol<&BookDelta::symbol>},
    {"first_update_id", Presence::Required, nullptr, fields::u64<&BookDelta::first_update_id>},
    {"final_update_id", Presence::Required, nullptr, fields::u64<&BookDelta::final_update_id>},
    {"bids", Presence::Required, nullptr, levels<&BookDelta::bids>},
    {"asks", Presence::Required, nullptr, levels<&BookDelta::asks>},
    {"timestamp", Presence::Required, nullptr, fields::i64<&BookDelta::timestamp>},
};
// The expected-length text must name the number of rows in the table, six here; the two are not
// linked by the compiler.
constexpr RecordSpec<BookDelta> delta_record{"struct BookDelta", "struct BookDelta with 6 elements", delta_fields};

}  // namespace

JsonResult<BookLevel> BookLevel::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), level_record);
}

JsonResult<std::vector<BookLevel>> book_levels_from_buffered(BufferedValue&& value) {
    // Each item is moved into the level reader, so the caller should treat `value` as used up
    // afterwards.
    return read_list<BookLevel>(std::move(value), [](BufferedValue&& v) { return BookLevel::from_buffered(std::move(v)); });
}

JsonResult<OrderBookSnapshot> OrderBookSnapshot::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), snapshot_record);
}

JsonResult<BookDelta> BookDelta::from_buffered(BufferedValue&& value) {
    return read_record(std::move(value), delta_record);
}

// An empty vector gives []. Otherwise each level is an object whose price and quantity are quoted
// decimals, the form append_json_decimal writes.
void append_json(std::string& out, const std::vector<BookLevel>& levels) {
    out += '[';
    for (size_t i = 0; i < levels.size(); ++i) {
        // The comma goes before each level but the first, so none trails the last one.
        if (i) out += ',';
        out += "{\"price\":";
        append_json_decimal(out, levels[i].price);
        out += ",\"quantity\":";
        append_json_decimal(out, levels[i].quantity);
        out += '}';
    }
    out += ']';
}

// Leaves the braces to the caller, which can then place members of its own around these.
void append_json_fields(std::string& out, const OrderBookSnapshot& book) {
    out += "\"symbol\":";
    append_json(out, book.symbol);
    out += ",\"last_update_id\":";
    // The member's type picks between the signed and unsigned overloads, and either way the number
    // goes out without quotes.
    append_json_integer(out, book.last_update_id);
    out += ",\"bids\":";
    append_json(out, book.bids);
    out += ",\"asks\":";
    append_json(out, book.asks);
    out += ",\"timestamp\":";
    append_json_integer(out, book.timestamp);
}

// Laid out like the snapshot, but with the first and final update ids in place of the single one.
// The names repeat those of the delta's field table, so a renamed field must change in both for
// the output to be readable again.
void append_json_fields(std::string& out, const BookDelta& delta) {
    out += "\"symbol\":";
    append_json(out, delta.symbol);
    out += ",\"first_update_id\":";
    append_json_integer(out, delta.first_update_id);
    out += ",\"final_update_id\":";
    append_json_integer(out, delta.final_update_id);
    out += ",\"bids\":";
    append_json(out, delta.bids);
    out += ",\"asks\":";
    append_json(out, delta.asks);
    out += ",\"timestamp\":";
    append_json_integer(out, delta.timestamp);
}

}  // namespace tarvex::model
