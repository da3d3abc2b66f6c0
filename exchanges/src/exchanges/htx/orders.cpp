// Orders: the spot routes (plain and trigger) with the local checks and the venue's bodies,
// cancelling as far as the venue confirms it, querying and the open orders; the linear-swap
// operations stand in swap_orders.cpp.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::OrderType;
using Kind = model::BufferedValue::Kind;

std::string_view order_venue() { return htx_venue().display_name; }
// Picks the spot route in place_order: a type that is true here goes to place_spot_trigger, which
// reads the stop price without testing it, and the others go to place_spot.
bool order_stop_kind(OrderType type) { return type == OrderType::StopMarket || type == OrderType::StopLimit; }

// The quantity as a whole number of contracts, a half going to the even neighbour; none when that
// is not above zero or does not fit a signed 64-bit integer.
std::optional<int64_t> order_contracts(const model::Decimal& quantity) {
    // The sign is settled first, so the arithmetic below works on the bare magnitude.
    if (quantity.is_negative() || quantity.is_zero()) return std::nullopt;
    // The coefficient comes in three parts. Each upper part is widened before its shift, since a
    // narrower type would lose the shifted bits.
    unsigned __int128 magnitude = (static_cast<unsigned __int128>(quantity.hi()) << 64) |
                                  (static_cast<unsigned __int128>(quantity.mid()) << 32) | quantity.lo();
    unsigned __int128 unit = 1;
    // Ends as 10 to the power of the scale, so the value is magnitude / unit: 2.50 has magnitude
    // 250, scale 2 and unit 100.
    for (uint32_t i = 0; i < quantity.scale(); ++i) unit *= 10;
    unsigned __int128 whole = magnitude / unit;
    const unsigned __int128 rest = magnitude % unit;
    const unsigned __int128 twice = rest * 2;  // below 2 x 10^28, far inside 128 bits
    // Doubling the rest compares it with a half without fractions. For 2.5, whole is 2, rest 5 and
    // twice equals the unit 10; 2 is even and stays. 3.5 goes up to 4, and 2.51 gives 102 against
    // 100 and goes up to 3.
    if (twice > unit || (twice == unit && whole % 2 == 1)) ++whole;
    // Tested after the rounding, because a positive quantity can still end at zero: 0.5 is an
    // exact half beside the even 0 and gives none, while 0.51 gives 1.
    if (whole == 0 || whole > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(whole);
}

// The order kind of a spot order ("limit", "ioc", "limit-maker", ...), or the refusal of a
// combination the venue's one `<side>-<kind>` type cannot carry.
std::expected<std::string_view, model::ExchangeError> order_spot_kind(const OrderRequest& request) {
    const bool market = request.order_type == OrderType::Market;
    // Two branches refuse with this same error: FOK with post_only, and post_only with any other
    // time in force that is not GTC.
    const auto non_gtc_post_only = [] {
        return unsupported_feature(order_venue(), "post_only together with a non-GTC time-in-force",
                                   "both live in the one `<side>-<kind>` slot");
    };
    // FOK is handled before post_only and market, so the code below this block can rely on the
    // time in force being something else.
    if (request.time_in_force == TimeInForce::Fok) {
        if (market)
            return std::unexpected(unsupported_feature(order_venue(), "a FOK time-in-force on a market order",
                                                       "HTX has no `<side>-market-fok` order kind"));
        if (request.post_only) return std::unexpected(non_gtc_post_only());
        // The kinds are string literals, so the returned view stays valid after the function ends.
        return "limit-fok";
    }
    if (request.post_only) {
        if (market)
            return std::unexpected(unsupported_feature(order_venue(), "post_only on a market order",
                                                       "HTX's post-only is the `limit-maker` order kind"));
        if (request.time_in_force != TimeInForce::Gtc) return std::unexpected(non_gtc_post_only());
        return "limit-maker";
    }
    // Market wins over the time in force: an IOC market order is sent as plain "market", not
    // refused.
    if (market) return "market";
    return request.time_in_force == TimeInForce::Ioc ? "ioc" : "limit";
}

// The trigger routes' id: the first of three members present, a text as it is and any other
// value as its compact JSON; else "data" itself when a text.
std::string order_trigger_id(const BufferedValue& data) {
    // The order of the keys is their priority, and the first one found decides even when others
    // are present. A numeric order_id of 123 comes back as the text "123".
    for (std::string_view key : {"order_id_str", "order_id", "clientOrderId"}) {
        if (const BufferedValue* id = document_member(data, key))
            return id->kind() == Kind::Text ? id->as_text() : compact_json(*id);
    }
    return data.kind() == Kind::Text ? data.as_text() : std::string();
}

// Tells two failures apart: a reply without "data" is missing order data, while "data" that yields
// no id text is a missing order id.
std::expected<std::string, model::ExchangeError> order_trigger_reply_id(const BufferedValue& document) {
    const BufferedValue* data = document_member(document, "data");
    if (data == nullptr) return std::unexpected(missing_order_data_error());
    // A reply naming no order confirms no placement.
    std::string id = order_trigger_id(*data);
    if (id.empty()) return std::unexpected(missing_order_id_error());
    return id;
}

const BufferedValue* order_data(const BufferedValue& document) { return document_member(document, "data"); }

// The spot cancel answers with the id of the order it cancels.
std::expected<void, model::ExchangeError> order_spot_cancelled(const BufferedValue& document, std::string_view order_id) {
    const BufferedValue* data = order_data(document);
    // The ids are compared as text, so both the number 123 and the text "123" confirm a cancel of
    // order "123". Data of another kind becomes an empty text and confirms no real id.
    if (data == nullptr || htx_id_text(*data) != order_id) return std::unexpected(cancel_unconfirmed_error(document));
    return {};
}

}  // namespace

// Lower case matters: place_spot joins this text with the kind, as in "buy-limit", and the trigger
// route sends it alone as orderSide.
std::string_view htx_side_text(model::Side side) { return side == model::Side::Buy ? "buy" : "sell"; }

std::expected<int64_t, model::ExchangeError> htx_contract_volume(const OrderRequest& request) {
    auto volume = order_contracts(request.quantity);
    // Each case in which order_contracts gives none ends in this one error, a count too large for
    // 64 bits included.
    if (!volume) return std::unexpected(model::ExchangeError::invalid_order("futures volume rounds to zero contracts"));
    return *volume;
}

// These two stand for a reply that passed the envelope check but lacks a needed part. After a
// placement they do not show that the venue turned the order down, so a caller must not read them
// as a refusal.
model::ExchangeError missing_order_data_error() { return model::ExchangeError::deserialization("missing order data"); }
model::ExchangeError missing_order_id_error() { return model::ExchangeError::deserialization("missing order id"); }

// The quoted reply goes into the message because the error alone leaves open whether the order is
// still live.
model::ExchangeError cancel_unconfirmed_error(const BufferedValue& document) {
    return model::ExchangeError::deserialization("cancel not confirmed (body: " + quote_reply(document) + ")");
}

std::expected<model::Order, model::ExchangeError> HtxAdapter::place_order(const OrderRequest& request) {
    // Reduce-only is refused for spot alone, before the general check and before anything is sent.
    if (request.reduce_only && !linear())
        return std::unexpected(spot_reduce_only(order_venue()));
    // Every route below receives a request that has passed this check, so the routes do not repeat
    // it.
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    // The swap test comes before the split by order type, so stop orders on a linear adapter reach
    // place_swap as well.
    if (linear()) return place_swap(request);
    return order_stop_kind(request.order_type) ? place_spot_trigger(request) : place_spot(request);
}

// Runs the local refusals first (self-trade prevention, order kind, amount), then the account
// lookup, then the placement, so a request that cannot be expressed costs no network call.
std::expected<model::Order, model::ExchangeError> HtxAdapter::place_spot(const OrderRequest& request) {
    if (request.self_trade_prevention != SelfTradePrevention::None)
        return std::unexpected(unsupported_feature(order_venue(), "a self-trade-prevention policy",
                                                   "HTX's spot order API carries no STP field"));
    auto kind = order_spot_kind(request);
    if (!kind) return std::unexpected(std::move(kind.error()));
    // The venue reads the amount of a buy-market order as the quote currency to spend; it is
    // refused here before the account lookup sends anything.
    auto spend = market_buy_quote_amount(request, QuoteSizedBuys::Htx);
    if (!spend) return std::unexpected(std::move(spend.error()));
    auto account = htx_spot_account_id(*this);
    if (!account) return std::unexpected(std::move(account.error()));
    JsonBody body;
    // spend is an optional inside an expected. When the inner value is set it replaces the
    // quantity as the amount, and when it is empty the quantity goes out as given.
    body.text("account-id", *account)
        .text("symbol", htx_spot_symbol_text(request.symbol))
        .text("type", std::string(htx_side_text(request.side)) + "-" + std::string(*kind))
        .text("amount", decimal_to_plain_text(*spend ? **spend : request.quantity));
    if (request.price) body.text("price", decimal_to_plain_text(*request.price));
    // Sent only when the caller gave one, unlike the trigger route, whose body has a clientOrderId
    // every time.
    if (request.client_order_id) body.text("client-order-id", *request.client_order_id);
    auto document = htx_signed_request(*this, net::HttpMethod::Post, "/v1/order/orders/place", {}, body.write());
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = order_data(*document);
    // Only a non-empty text counts as the new order's id on this route; a number is refused here,
    // although the cancel check accepts one.
    if (data == nullptr || data->kind() != Kind::Text || data->as_text().empty())
        return std::unexpected(missing_order_id_error());
    return accepted_order(request, data->as_text(), request.client_order_id);
}

std::expected<model::Order, model::ExchangeError> HtxAdapter::place_spot_trigger(const OrderRequest& request) {
    auto account = htx_spot_account_id(*this);
    if (!account) return std::unexpected(std::move(account.error()));
    JsonBody body;
    // The stop price must be set before this point, since it is dereferenced here without a test.
    // StopLimit becomes "limit" and any other type "market", which place_order's routing narrows
    // to StopMarket. The member names differ from those of the plain route, accountId against
    // account-id, so the two bodies cannot be shared.
    body.text("accountId", *account)
        .text("symbol", htx_spot_symbol_text(request.symbol))
        .text("orderSide", htx_side_text(request.side))
        .text("orderType", request.order_type == OrderType::StopLimit ? "limit" : "market")
        .text("orderSize", decimal_to_plain_text(request.quantity))
        .text("stopPrice", decimal_to_plain_text(*request.stop_price))
        .text("clientOrderId", client_ids_.given_or_take(request.client_order_id, trigger_id_prefix));
    if (request.price) body.text("orderPrice", decimal_to_plain_text(*request.price));
    auto document = htx_signed_request(*this, net::HttpMethod::Post, "/v2/algo-orders", {}, body.write());
    if (!document) return std::unexpected(std::move(document.error()));
    // Trigger replies may carry the id under several names or as bare text, hence this reader in
    // place of the strict text test in place_spot.
    auto id = order_trigger_reply_id(*document);
    if (!id) return std::unexpected(std::move(id.error()));
    return accepted_order(request, std::move(*id), request.client_order_id);
}

std::expected<void, model::ExchangeError> HtxAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    // The symbol matters only to the swap route; on spot the order id alone names the order.
    if (linear()) return cancel_swap(symbol, order_id);
    // The id becomes part of the URL path, so it must pass this check first; a refused id ends the
    // call before anything is sent.
    auto segment = order_id_segment(order_id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    // The body is an empty JSON object, not an empty text, because htx_signed_request sets the
    // JSON content type only for a non-empty body.
    auto document =
        htx_signed_request(*this, net::HttpMethod::Post, "/v1/order/orders/" + *segment + "/submitcancel", {}, "{}");
    if (!document) return std::unexpected(std::move(document.error()));
    // A reply the envelope reader accepts is not enough: the cancel counts only when the venue
    // names the same id the caller passed.
    return order_spot_cancelled(*document, order_id);
}

std::expected<model::Order, model::ExchangeError> HtxAdapter::query_order(const model::Symbol& symbol,
                                                                   std::string_view order_id) {
    if (linear()) return query_swap(symbol, order_id);
    auto segment = order_id_segment(order_id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    auto document = htx_signed_request(*this, net::HttpMethod::Get, "/v1/order/orders/" + *segment, {}, "");
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* data = order_data(*document);
    if (data == nullptr) return std::unexpected(missing_order_data_error());
    // The row is read under the caller's symbol, which is not sent to the venue or compared here
    // with the one in the reply.
    return htx_spot_order_from_row(symbol, *data);
}

std::expected<std::vector<model::Order>, model::ExchangeError> HtxAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    if (linear()) return open_swap_orders(symbol);
    auto account = htx_spot_account_id(*this);
    if (!account) return std::unexpected(std::move(account.error()));
    std::vector<std::pair<std::string, std::string>> params{{"account-id", std::move(*account)}};
    // Without a symbol the parameter is left out and the rows can belong to different markets,
    // which is why the loop below then takes the symbol from each row.
    if (symbol) params.emplace_back("symbol", htx_spot_symbol_text(*symbol));
    auto document = htx_signed_request(*this, net::HttpMethod::Get, "/v1/order/openOrders", params, "");
    if (!document) return std::unexpected(std::move(document.error()));
    const BufferedValue* rows = order_data(*document);
    // An empty list is a valid answer and gives an empty vector. A missing or differently shaped
    // "data" is an error, so it cannot be mistaken for having no open orders.
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization("missing orders"));

    std::vector<model::Order> orders;
    orders.reserve(rows->as_list().size());
    for (const BufferedValue& row : rows->as_list()) {
        // Called on the spot, the lambda lets both sources of the symbol, the argument or the row
        // itself, end in one result with one error check.
        auto order = [&]() -> std::expected<model::Order, model::ExchangeError> {
            if (symbol) return htx_spot_order_from_row(*symbol, row);
            const BufferedValue* market = document_member(row, "symbol");
            return htx_spot_order_from_row(
                htx_split_spot_symbol(market != nullptr && market->kind() == Kind::Text ? market->as_text() : ""), row);
        }();
        // One unreadable row fails the whole call, so a caller does not take a shortened list for
        // the complete one.
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::htx
