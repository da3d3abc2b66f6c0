// The order and asset rows that REST replies and the private stream share, and their conversion
// into orders and balances.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::Presence;

// "instId" and "state" are second names for the same members, which lets one table read both forms
// of the row. The required fields are those without which bitget_order_from_row could not build an
// order; the defaulted ones may be absent, and are then left to the conversion to handle.
constexpr model::FieldSpec<RawOrder> order_fields[] = {
    value_text_field<&RawOrder::symbol>("symbol", Presence::Defaulted, "instId"),
    value_text_field<&RawOrder::orderId>("orderId", Presence::Required),
    value_text_field<&RawOrder::clientOid>("clientOid", Presence::Defaulted),
    value_text_field<&RawOrder::side>("side", Presence::Required),
    value_text_field<&RawOrder::orderType>("orderType", Presence::Required),
    value_text_field<&RawOrder::status>("status", Presence::Required, "state"),
    value_text_field<&RawOrder::size>("size", Presence::Required),
    value_text_field<&RawOrder::baseVolume>("baseVolume", Presence::Defaulted),
    value_text_field<&RawOrder::price>("price", Presence::Defaulted),
    value_text_field<&RawOrder::priceAvg>("priceAvg", Presence::Defaulted),
    value_text_field<&RawOrder::tradeSide>("tradeSide", Presence::Defaulted),
};
// The element count is part of a literal text that nothing ties to the table, so a field added to
// or removed from order_fields needs the number changed by hand.
constexpr model::RecordSpec<RawOrder> order_record{"struct RawOrder", "struct RawOrder with 11 elements",
                                                   order_fields};

// As with the futures accounts, only the coin is required, and a row without amounts still becomes
// a balance.
constexpr model::FieldSpec<RawAsset> asset_fields[] = {
    value_text_field<&RawAsset::coin>("coin", Presence::Required),
    value_text_field<&RawAsset::available>("available", Presence::Defaulted),
    value_text_field<&RawAsset::frozen>("frozen", Presence::Defaulted),
};
constexpr model::RecordSpec<RawAsset> asset_record{"struct RawAsset", "struct RawAsset with 3 elements", asset_fields};

// Several spellings lead to one status, as with "filled" and "full_fill". The match is exact, and
// an unlisted text is an error, not a default, so a new status of the venue's makes its row fail
// until it is added here.
std::expected<model::OrderStatus, model::ExchangeError> order_status(std::string_view text) {
    using model::OrderStatus;
    if (text == "new" || text == "live" || text == "init") return OrderStatus::New;
    if (text == "partially_filled") return OrderStatus::PartiallyFilled;
    if (text == "filled" || text == "full_fill") return OrderStatus::Filled;
    if (text == "canceled" || text == "cancelled") return OrderStatus::Canceled;
    return std::unexpected(bitget_unknown_text("unknown status", text));
}

}  // namespace

// The message is `what`, one space, then the quoted text, so callers pass `what` without a
// trailing space.
model::ExchangeError bitget_unknown_text(std::string_view what, std::string_view text) {
    std::string message(what);
    message.push_back(' ');
    model::append_quoted_short(message, text);
    return model::ExchangeError::deserialization(std::move(message));
}

std::expected<model::OrderType, model::ExchangeError> bitget_order_type(std::string_view text) {
    if (text == "market") return model::OrderType::Market;
    if (text == "limit") return model::OrderType::Limit;
    return std::unexpected(bitget_unknown_text("unknown order type", text));
}

// Gives the side as the row words it. The reversal for a hedge close needs "tradeSide" and the
// line too, and is made in bitget_order_from_row.
std::expected<model::Side, model::ExchangeError> bitget_side(std::string_view text) {
    if (text == "buy") return model::Side::Buy;
    if (text == "sell") return model::Side::Sell;
    return std::unexpected(bitget_unknown_text("unknown side", text));
}

model::JsonResult<RawOrder> read_raw_order(model::BufferedValue&& row) {
    return read_value_record(std::move(row), order_record);
}

// order_record and asset_record are private to this file, so other files read single rows through
// these two functions; classic_balances() passes this one to balance_rows.
model::JsonResult<RawAsset> read_raw_asset(model::BufferedValue&& row) {
    return read_value_record(std::move(row), asset_record);
}

// One error for the whole list: if it cannot be read, no rows are returned.
std::expected<std::vector<RawOrder>, model::ExchangeError> bitget_order_rows(model::BufferedValue&& data) {
    auto rows = read_value_records(std::move(data), order_record);
    if (!rows) return std::unexpected(model::ExchangeError::deserialization(rows.error().display()));
    return std::move(*rows);
}

// Takes the row by value so that its id texts can be moved into the order. Side, type, status and
// size are checked in that sequence, and the first that fails decides the error.
std::expected<model::Order, model::ExchangeError> bitget_order_from_row(RawOrder row, model::Symbol symbol, BitgetLine line) {
    model::Order order;
    order.id = std::move(row.orderId);
    // An empty text means the row gave no client id, so the order's optional id stays unset and
    // does not hold an empty string.
    if (!row.clientOid.empty()) order.client_order_id = std::move(row.clientOid);
    auto side = bitget_side(row.side);
    if (!side) return std::unexpected(std::move(side.error()));
    auto type = bitget_order_type(row.orderType);
    if (!type) return std::unexpected(std::move(type.error()));
    auto status = order_status(row.status);
    if (!status) return std::unexpected(std::move(status.error()));
    // The size is parsed strictly even for a spot market buy, whose quantity does not come from
    // it, so an unreadable size refuses any row.
    auto quantity = parse_decimal(row.size);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // A hedge close names the position it closes: "buy" with "close" closes a long, a sell.
    if (line == BitgetLine::Futures && row.tradeSide == "close")
        *side = *side == model::Side::Buy ? model::Side::Sell : model::Side::Buy;
    // By now the side is the position's for a futures close: "sell" with "close" is stored as Buy,
    // the short's closing order shown as the long side it trades against in the venue's wording.
    order.side = *side;
    order.order_type = *type;
    order.status = *status;
    order.filled_quantity = parse_decimal_or_null(row.baseVolume);
    // A spot market buy's size is the quote currency it spends; the base it bought is all the
    // row gives of its base amount.
    const bool spends_quote =
        line == BitgetLine::Spot && *type == model::OrderType::Market && *side == model::Side::Buy;
    // A spot market buy with size "100" and baseVolume "0.002" gets quantity 0.002, not 100. The
    // filled quantity must therefore be set before this line.
    order.quantity = spends_quote ? order.filled_quantity : *quantity;
    order.price = positive_decimal(row.price);
    order.average_price = positive_decimal(row.priceAvg);
    // An unfilled limit row may carry its limit price under "priceAvg" alone.
    if (!order.price && order.filled_quantity.is_zero()) {
        // With no price, priceAvg "25000" and nothing filled, the order gets price 25000 and no
        // average. The average is cleared because an order without fills has none. Once something
        // is filled, "priceAvg" stays the average and the price stays unset.
        order.price = order.average_price;
        order.average_price.reset();
    }
    order.symbol = std::move(symbol);
    return order;
}

// A given symbol is used for every row, and the row's own text is then ignored. Without one, each
// row's symbol is split by its quote suffix, which allows rows of different markets in one list.
std::expected<std::vector<model::Order>, model::ExchangeError> bitget_orders_from_rows(
    std::vector<RawOrder> rows, const std::optional<model::Symbol>& symbol, BitgetLine line) {
    return convert_rows<model::Order>(rows, [&](RawOrder& row) {
        // Must come before the next line, which moves the row away together with its symbol text.
        model::Symbol market = symbol ? *symbol : split_by_quote_suffix(row.symbol);
        return bitget_order_from_row(std::move(row), std::move(market), line);
    });
}

// Gives one order per call, so a caller can handle each before the next is read. An empty result
// means either the end of the list or a failure, and only `error` tells them apart. It is written
// on failure alone, so it should be empty when the caller starts.
std::optional<model::Order> bitget_next_stream_order(model::BufferedList::iterator& next,
                                                     model::BufferedList::iterator end, BitgetLine line,
                                                     std::optional<model::ExchangeError>& error) {
    if (next == end) return std::nullopt;
    // The iterator moves on before the row is read, so after a failure it already stands past the
    // bad row. The element is moved from and cannot be read again.
    auto row = read_raw_order(std::move(*next++));
    if (!row) {
        error = model::ExchangeError::deserialization(row.error().display());
        return std::nullopt;
    }
    // Split in a statement of its own because the call below moves the row, and the order in which
    // arguments are evaluated is not fixed.
    model::Symbol symbol = split_by_quote_suffix(row->symbol);
    auto order = bitget_order_from_row(std::move(*row), std::move(symbol), line);
    if (!order) {
        error = std::move(order.error());
        return std::nullopt;
    }
    return std::move(*order);
}

model::Balance bitget_asset_balance(const RawAsset& asset) {
    return model::Balance{asset.coin, parse_decimal_or_null(asset.available), parse_decimal_or_null(asset.frozen)};
}

}  // namespace tarvex::exchanges::bitget
