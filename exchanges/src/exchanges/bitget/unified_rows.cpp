// The rows of a unified account's v3 replies: the ids a placement or cancellation names, the
// ordinary and the trigger strategy order rows with their status tables, a page of open orders,
// and the assets; and their conversion into orders and balances.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/buffered_reader.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::Presence;

// A text field the venue may also send as null, which reads as the empty text: the ids of an
// order ("the returned orderId will be null") and a page's cursor.
template <auto M>
model::JsonResult<void> text_or_null(model::BufferedValue&& value, model::fields::record_of<M>& record) {
    // A null is taken here and never reaches the text reader. It leaves the member empty, which is
    // the state order_base tests for when it picks an order's id.
    if (value.is_null()) {
        (record.*M).clear();
        return {};
    }
    return model::fields::text<M>(std::move(value), record);
}

// Builds the table entry of one text member that accepts null. Presence and null are separate
// questions: a Required key must be in the object, yet its value may still be null and read as the
// empty text.
template <auto M>
constexpr model::FieldSpec<model::fields::record_of<M>> nullable_text_field(std::string_view key, Presence presence) {
    return {key, presence, buffered_path_only<model::fields::record_of<M>>, text_or_null<M>};
}

// Neither id is Required, so a reply that names just one of them is still read, and the caller has
// to be ready for an empty orderId or clientOid.
constexpr model::FieldSpec<UnifiedOrderIds> ids_fields[] = {
    nullable_text_field<&UnifiedOrderIds::orderId>("orderId", Presence::Defaulted),
    nullable_text_field<&UnifiedOrderIds::clientOid>("clientOid", Presence::Defaulted),
};
constexpr model::RecordSpec<UnifiedOrderIds> ids_record{"struct UnifiedOrderIds", "struct UnifiedOrderIds with 2 elements",
                                                        ids_fields};

// The Required keys other than orderId are the ones bitget_unified_order_from_row cannot do
// without: it fails on a side, type, status or quantity it cannot read. The Defaulted amounts go
// through lenient readers there, so a row without them still converts.
constexpr model::FieldSpec<RawUnifiedOrder> unified_order_fields[] = {
    nullable_text_field<&RawUnifiedOrder::orderId>("orderId", Presence::Required),
    nullable_text_field<&RawUnifiedOrder::clientOid>("clientOid", Presence::Defaulted),
    value_text_field<&RawUnifiedOrder::symbol>("symbol", Presence::Defaulted),
    value_text_field<&RawUnifiedOrder::side>("side", Presence::Required),
    value_text_field<&RawUnifiedOrder::orderType>("orderType", Presence::Required),
    value_text_field<&RawUnifiedOrder::orderStatus>("orderStatus", Presence::Required),
    value_text_field<&RawUnifiedOrder::qty>("qty", Presence::Required),
    value_text_field<&RawUnifiedOrder::cumExecQty>("cumExecQty", Presence::Defaulted),
    value_text_field<&RawUnifiedOrder::price>("price", Presence::Defaulted),
    value_text_field<&RawUnifiedOrder::avgPrice>("avgPrice", Presence::Defaulted),
};
// The element count in the text is written by hand and has to follow the table above when a field
// is added or removed.
constexpr model::RecordSpec<RawUnifiedOrder> unified_order_record{
    "struct RawUnifiedOrder", "struct RawUnifiedOrder with 10 elements", unified_order_fields};

// The rows of a page are read with the same record as a single order's reply, so a change to
// unified_order_fields reaches both.
model::JsonResult<void> page_rows(model::BufferedValue&& value, UnifiedOrderPage& page) {
    return model::assign(page.list, read_value_records(std::move(value), unified_order_record));
}

constexpr model::FieldSpec<UnifiedOrderPage> page_fields[] = {
    {"list", Presence::Defaulted, buffered_path_only<UnifiedOrderPage>, page_rows},
    nullable_text_field<&UnifiedOrderPage::cursor>("cursor", Presence::Defaulted),
};
constexpr model::RecordSpec<UnifiedOrderPage> page_record{"struct UnifiedOrderPage", "struct UnifiedOrderPage with 2 elements",
                                                          page_fields};

// A strategy row names its fields differently from an ordinary one: "status" for "orderStatus",
// and the type and price of the order under "triggerOrderType" and "triggerOrderPrice". It
// therefore needs a table of its own, without an executed quantity or an average price.
constexpr model::FieldSpec<RawStrategyOrder> strategy_fields[] = {
    nullable_text_field<&RawStrategyOrder::orderId>("orderId", Presence::Required),
    nullable_text_field<&RawStrategyOrder::clientOid>("clientOid", Presence::Defaulted),
    value_text_field<&RawStrategyOrder::symbol>("symbol", Presence::Defaulted),
    value_text_field<&RawStrategyOrder::side>("side", Presence::Required),
    value_text_field<&RawStrategyOrder::status>("status", Presence::Required),
    value_text_field<&RawStrategyOrder::qty>("qty", Presence::Required),
    value_text_field<&RawStrategyOrder::triggerOrderType>("triggerOrderType", Presence::Required),
    value_text_field<&RawStrategyOrder::triggerOrderPrice>("triggerOrderPrice", Presence::Defaulted),
};
constexpr model::RecordSpec<RawStrategyOrder> strategy_record{"struct RawStrategyOrder",
                                                              "struct RawStrategyOrder with 8 elements", strategy_fields};

// The amounts stay text here and become decimals in bitget_unified_balances, so reading the reply
// and parsing its numbers are separate steps.
struct RawUnifiedAsset {
    std::string coin;
    std::string available;
    std::string locked;
};
constexpr model::FieldSpec<RawUnifiedAsset> unified_asset_fields[] = {
    value_text_field<&RawUnifiedAsset::coin>("coin", Presence::Required),
    value_text_field<&RawUnifiedAsset::available>("available", Presence::Defaulted),
    value_text_field<&RawUnifiedAsset::locked>("locked", Presence::Defaulted),
};
constexpr model::RecordSpec<RawUnifiedAsset> unified_asset_record{
    "struct RawUnifiedAsset", "struct RawUnifiedAsset with 3 elements", unified_asset_fields};

struct RawUnifiedAssets {
    std::vector<RawUnifiedAsset> assets;
};
model::JsonResult<void> asset_rows(model::BufferedValue&& value, RawUnifiedAssets& account) {
    return model::assign(account.assets, read_value_records(std::move(value), unified_asset_record));
}
// "assets" is Required: a reply without the key is an error and is not mistaken for an account
// that holds nothing, which an empty array stands for.
constexpr model::FieldSpec<RawUnifiedAssets> assets_fields[] = {
    {"assets", Presence::Required, buffered_path_only<RawUnifiedAssets>, asset_rows},
};
constexpr model::RecordSpec<RawUnifiedAssets> assets_record{"struct RawUnifiedAssets",
                                                            "struct RawUnifiedAssets with 1 element", assets_fields};

// The match is exact and case-sensitive. A text outside the table becomes an error that carries
// it, so an unfamiliar state is never passed on as one of the known ones.
std::expected<model::OrderStatus, model::ExchangeError> unified_status(std::string_view text) {
    using model::OrderStatus;
    if (text == "live" || text == "new") return OrderStatus::New;
    if (text == "partially_filled") return OrderStatus::PartiallyFilled;
    if (text == "filled") return OrderStatus::Filled;
    if (text == "cancelled" || text == "canceled") return OrderStatus::Canceled;
    return std::unexpected(bitget_unknown_text("unknown status", text));
}

// Strategy orders have their own vocabulary, and no text here gives PartiallyFilled. Both
// "pending" and "submitting" count as New, and "failed" is the one text in either table that gives
// Rejected.
std::expected<model::OrderStatus, model::ExchangeError> strategy_status(std::string_view text) {
    using model::OrderStatus;
    if (text == "pending" || text == "submitting") return OrderStatus::New;
    if (text == "success") return OrderStatus::Filled;
    if (text == "failed") return OrderStatus::Rejected;
    if (text == "cancelled") return OrderStatus::Canceled;
    return std::unexpected(bitget_unknown_text("unknown strategy status", text));
}

// The text names the type of the order the trigger places, so "limit" gives StopLimit and "market"
// gives StopMarket. The ordinary row's type goes through bitget_order_type instead.
std::expected<model::OrderType, model::ExchangeError> stop_type(std::string_view text) {
    if (text == "limit") return model::OrderType::StopLimit;
    if (text == "market") return model::OrderType::StopMarket;
    return std::unexpected(bitget_unknown_text("unknown trigger order type", text));
}

// The order's id, its ids' client part and the fields both kinds of row share.
std::expected<model::Order, model::ExchangeError> order_base(std::string& order_id, std::string& client_oid,
                                                      std::string_view side_text, std::string_view qty,
                                                      model::Symbol& symbol) {
    model::Order order;
    // The client id is copied, not moved, because the next line still needs it. With a null
    // orderId and clientOid "abc", both id and client_order_id become "abc"; with both empty, the
    // id is empty and no error is raised.
    order.id = order_id.empty() ? client_oid : std::move(order_id);
    if (!client_oid.empty()) order.client_order_id = std::move(client_oid);
    auto side = bitget_side(side_text);
    if (!side) return std::unexpected(std::move(side.error()));
    // The quantity is parsed strictly: text that is no decimal fails the whole row, unlike the
    // executed quantity, which has no error path.
    auto quantity = parse_decimal(qty);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.side = *side;
    order.quantity = *quantity;
    // The symbol and both ids arrive by reference and are moved from, so a caller must not read
    // them after this call. The two callers pass their own by-value parameters.
    order.symbol = std::move(symbol);
    return order;
}

}  // namespace

std::expected<UnifiedOrderIds, model::ExchangeError> bitget_unified_order_ids(model::BufferedValue&& data) {
    return read_value_reply(std::move(data), ids_record);
}

std::expected<RawUnifiedOrder, model::ExchangeError> bitget_unified_order_row(model::BufferedValue&& data) {
    return read_value_reply(std::move(data), unified_order_record);
}

std::expected<UnifiedOrderPage, model::ExchangeError> bitget_unified_order_page(model::BufferedValue&& data) {
    return read_value_reply(std::move(data), page_record);
}

// This reply is a bare array, with no object around it, so the rows are read directly and the JSON
// error is turned into an ExchangeError here.
std::expected<std::vector<RawStrategyOrder>, model::ExchangeError> bitget_strategy_order_rows(model::BufferedValue&& data) {
    auto rows = read_value_records(std::move(data), strategy_record);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    // The explicit move keeps the vector from being copied, since the returned expected has
    // another error type than rows.
    return std::move(*rows);
}

// The order takes the symbol the caller passes; the row's own symbol text is not consulted. The
// row comes by value because order_base empties its ids.
std::expected<model::Order, model::ExchangeError> bitget_unified_order_from_row(RawUnifiedOrder row, model::Symbol symbol,
                                                                         BitgetLine line) {
    auto order = order_base(row.orderId, row.clientOid, row.side, row.qty, symbol);
    if (!order) return order;
    auto type = bitget_order_type(row.orderType);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = unified_status(row.orderStatus);
    if (!status) return std::unexpected(std::move(status.error()));
    order->order_type = *type;
    order->status = *status;
    // This has to be set before the spot market buy below copies it into quantity. For such a buy
    // with qty "0" and cumExecQty "0.5", quantity goes from 0 to 0.5, equal to the filled
    // quantity.
    order->filled_quantity = parse_decimal_or_null(row.cumExecQty);
    // A spot market buy is sized by the quote it spends ("amount", its "qty" is "0"): the base it
    // bought is all the row gives of its base amount.
    if (line == BitgetLine::Spot && *type == model::OrderType::Market && order->side == model::Side::Buy)
        order->quantity = order->filled_quantity;
    // Neither price can fail the conversion: both are Defaulted in the table, and no error is
    // checked for here.
    order->price = positive_decimal(row.price);
    order->average_price = positive_decimal(row.avgPrice);
    return order;
}

// Follows the same steps as the ordinary row with the strategy tables. The filled quantity and
// average price keep the defaults of model::Order, as the row has no fields for them.
std::expected<model::Order, model::ExchangeError> bitget_strategy_order_from_row(RawStrategyOrder row, model::Symbol symbol) {
    auto order = order_base(row.orderId, row.clientOid, row.side, row.qty, symbol);
    if (!order) return order;
    auto type = stop_type(row.triggerOrderType);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = strategy_status(row.status);
    if (!status) return std::unexpected(std::move(status.error()));
    order->order_type = *type;
    order->status = *status;
    // The price is taken for StopLimit alone. A StopMarket order keeps its price as it was made,
    // even when the row carries a triggerOrderPrice.
    if (*type == model::OrderType::StopLimit) order->price = positive_decimal(row.triggerOrderPrice);
    return order;
}

// A reply that cannot be read, such as one with an asset lacking its "coin", returns the error
// before any balance is built. Missing amounts do not fail it, and the balances keep the order of
// the rows.
std::expected<std::vector<model::Balance>, model::ExchangeError> bitget_unified_balances(model::BufferedValue&& data) {
    auto account = read_value_reply(std::move(data), assets_record);
    if (!account) return std::unexpected(std::move(account.error()));
    std::vector<model::Balance> balances;
    balances.reserve(account->assets.size());
    for (const RawUnifiedAsset& asset : account->assets)
        balances.push_back(
            model::Balance{asset.coin, parse_decimal_or_null(asset.available), parse_decimal_or_null(asset.locked)});
    return balances;
}

}  // namespace tarvex::exchanges::bitget
