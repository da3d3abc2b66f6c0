/*
 * Builds orders from buffered JSON values and writes them back as JSON text. Reading is driven by
 * a table: Order::from_buffered gives read_record the list of fields, and each row names the
 * function that converts one value and stores it in its member. Writing is spelled out in
 * append_json_fields, with the same names in the same order, so a new field has to be added in
 * both places.
 */
#include "tarvex/model/order.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// Turns a variant's position in `names` into the enumerator with that value, so the name list and
// the enum must keep the same order.
template <class E>
JsonResult<E> read_enum(BufferedValue&& value, std::span<const std::string_view> names) {
    auto index = read_unit_enum(std::move(value), names);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(*index);
}

JsonResult<void> order_type_field(BufferedValue&& v, Order& o) {
    return assign(o.order_type, order_type_from_buffered(std::move(v)));
}
JsonResult<void> status_field(BufferedValue&& v, Order& o) {
    return assign(o.status, order_status_from_buffered(std::move(v)));
}

// Optional fields are not exempt from the positional form: every field needs its element.
constexpr FieldSpec<Order> order_fields[] = {
    {"id", Presence::Required, nullptr, fields::text<&Order::id>},
    {"client_order_id", Presence::Optional, nullptr, fields::optional_text<&Order::client_order_id>},
    {"symbol", Presence::Required, nullptr, fields::symbol<&Order::symbol>},
    {"side", Presence::Required, nullptr, fields::side<&Order::side>},
    {"order_type", Presence::Required, nullptr, order_type_field},
    {"status", Presence::Required, nullptr, status_field},
    {"quantity", Presence::Required, nullptr, fields::decimal<&Order::quantity>},
    {"filled_quantity", Presence::Required, nullptr, fields::decimal<&Order::filled_quantity>},
    {"price", Presence::Optional, nullptr, fields::optional_decimal<&Order::price>},
    {"average_price", Presence::Optional, nullptr, fields::optional_decimal<&Order::average_price>},
};
// The text reader slot of every row is null, so this record is read only from buffered values. The
// element count in the text has to follow the table.
constexpr RecordSpec<Order> order_record{"struct Order", "struct Order with 10 elements", order_fields};

// An absent value is written as null rather than left out, so every order has the same set of
// members.
void append_optional_decimal(std::string& out, const std::optional<Decimal>& value) {
    if (value) append_json_decimal(out, *value);
    else out += "null";
}

// Copies the name without escaping, which is right only for names free of quotes, backslashes and
// control characters. The order's own text fields go through append_json_string instead.
void append_name(std::string& out, std::string_view name) {
    out += '"';
    out += name;
    out += '"';
}

}  // namespace

JsonResult<OrderType> order_type_from_buffered(BufferedValue&& value) {
    return read_enum<OrderType>(std::move(value), order_type_names);
}

JsonResult<OrderStatus> order_status_from_buffered(BufferedValue&& value) {
    return read_enum<OrderStatus>(std::move(value), order_status_names);
}

JsonResult<Order> Order::from_buffered(BufferedValue&& value) { return read_record(std::move(value), order_record); }

// Writes the members without the surrounding braces. The caller supplies those and may add further
// members before or after, with their commas.
void append_json_fields(std::string& out, const Order& order) {
    out += "\"id\":";
    append_json_string(out, order.id);
    out += ",\"client_order_id\":";
    // A present but empty id is written as "", a missing one as null, so the two stay distinct.
    if (order.client_order_id) append_json_string(out, *order.client_order_id);
    else out += "null";
    out += ",\"symbol\":";
    append_json(out, order.symbol);
    out += ",\"side\":";
    append_json(out, order.side);
    out += ",\"order_type\":";
    append_name(out, order_type_name(order.order_type));
    out += ",\"status\":";
    append_name(out, order_status_name(order.status));
    out += ",\"quantity\":";
    append_json_decimal(out, order.quantity);
    out += ",\"filled_quantity\":";
    append_json_decimal(out, order.filled_quantity);
    out += ",\"price\":";
    append_optional_decimal(out, order.price);
    out += ",\"average_price\":";
    append_optional_decimal(out, order.average_price);
}

}  // namespace tarvex::model
