// Orders: placing with the local checks and the venue's order configurations, cancelling,
// querying, the open orders, and the reading of the venue's order objects.
#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/market_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/path_segments.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BufferedValue;
using model::OrderType;
using Kind = model::BufferedValue::Kind;

// Outgoing orders are checked locally, turned into one named configuration object and posted;
// incoming order objects are turned back into model::Order. place_order refuses what the venue
// cannot express before sending, then order_configuration chooses the object and order_placed_id
// reads the answer. cancel_order leaves the decision to cancel_verdict, because a successful HTTP
// status alone does not confirm a cancellation. query_order and open_orders share
// coinbase_parse_order, so both read an order by the same rules.
std::string_view order_venue() { return coinbase_venue().display_name; }

// Used for requests turned down locally, so the caller learns which feature is meant and why
// without a round trip.
model::ExchangeError order_refusal(std::string_view feature, std::string_view reason) {
    return unsupported_feature(order_venue(), feature, reason);
}

// The configuration an order is sent with: its name and its object.
struct Configuration {
    // Set from string literals only, so the view stays valid. place_order uses it as the key under
    // which the body is nested.
    std::string_view name;
    JsonBody body;
};

// The configuration by order type, time-in-force and post-only flag, or the refusal of a
// combination no configuration expresses.
std::expected<Configuration, model::ExchangeError> order_configuration(const OrderRequest& request, const std::string& base_size) {
    // The limit and stop branches dereference the price, and the stop branch the stop price,
    // without testing them. The request must therefore have passed check_order, which place_order
    // calls first.
    JsonBody config;
    config.text("base_size", base_size);
    OrderType type = request.order_type;
    // A stop-market order is refused only when it has no price. With one, the caller has chosen
    // the limit, and the order is sent as a stop-limit.
    if (type == OrderType::StopMarket) {
        if (!request.price)
            return std::unexpected(order_refusal(
                "a stop-market order",
                "Coinbase's only trigger configuration is `stop_limit_stop_limit_gtc`, and choosing a limit price here "
                "would decide how much slippage the caller's stop may take"));
        // Only the local copy of the type changes; the request keeps its own, and accepted_order
        // later receives that request.
        type = OrderType::StopLimit;
    }
    switch (type) {
        case OrderType::Market:
            // Only FOK is refused here. Any other time-in-force, GTC included, goes out as
            // market_market_ioc.
            if (request.time_in_force == TimeInForce::Fok)
                return std::unexpected(order_refusal("a FOK time-in-force on a market order",
                                                     "Coinbase's market configuration is `market_market_ioc`"));
            if (request.post_only)
                return std::unexpected(
                    order_refusal("post_only on a market order", "`post_only` belongs to the limit configurations"));
            // A market order carries base_size and nothing else, for buys as well as sells.
            return Configuration{"market_market_ioc", std::move(config)};
        case OrderType::Limit:
            config.text("limit_price", decimal_to_plain_text(*request.price));
            // IOC and FOK are dealt with first; whatever time-in-force is left falls through to
            // the GTC configuration below.
            if (request.time_in_force == TimeInForce::Ioc)
                return std::unexpected(order_refusal("an IOC time-in-force on a limit order",
                                                     "Coinbase's limit configurations are GTC, GTD and FOK"));
            if (request.time_in_force == TimeInForce::Fok) {
                // The flag is refused, not dropped, because an order sent without it could take
                // liquidity the caller meant only to provide.
                if (request.post_only)
                    return std::unexpected(order_refusal("post_only together with a FOK time-in-force",
                                                         "`limit_limit_fok` carries no post-only flag"));
                return Configuration{"limit_limit_fok", std::move(config)};
            }
            // Written even when false, so the GTC object always states the flag.
            config.boolean("post_only", request.post_only);
            return Configuration{"limit_limit_gtc", std::move(config)};
        // Reached by stop-limit orders, and by stop-market orders whose type was changed above.
        default:
            // The trigger direction follows from the side: a buy waits for the price to rise to
            // the stop, a sell for it to fall.
            config.text("limit_price", decimal_to_plain_text(*request.price))
                .text("stop_direction",
                      request.side == model::Side::Buy ? "STOP_DIRECTION_STOP_UP" : "STOP_DIRECTION_STOP_DOWN")
                .text("stop_price", decimal_to_plain_text(*request.stop_price));
            return Configuration{"stop_limit_stop_limit_gtc", std::move(config)};
    }
}

// The text of `key` when `object` holds it as a JSON string; none otherwise.
const std::string* order_text_member(const BufferedValue* object, std::string_view key) {
    // A null object is accepted, so a lookup can follow another one that found nothing. The
    // returned pointer refers to text inside the document and is valid only as long as that
    // document.
    const BufferedValue* value = object != nullptr ? document_member(*object, key) : nullptr;
    return value != nullptr && value->kind() == Kind::Text ? &value->as_text() : nullptr;
}

// Gives null for a member of any other kind, so callers may read members of the result without
// checking its kind again.
const BufferedValue* order_object_member(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = document_member(object, key);
    return value != nullptr && value->kind() == Kind::Object ? value : nullptr;
}

// The placed order's id, or the venue's refusal.
std::expected<std::string, model::ExchangeError> order_placed_id(const BufferedValue& reply) {
    // Only an explicit false counts as a refusal. If success is absent or not a boolean, the order
    // id below decides whether the order was placed.
    if (const BufferedValue* success = document_member(reply, "success");
        success != nullptr && success->kind() == Kind::Bool && !success->as_bool()) {
        // A null response is fine for the two lookups that follow; the refusal then has the code
        // "rejected" and an empty message.
        const BufferedValue* response = order_object_member(reply, "error_response");
        const std::string* code = order_text_member(response, "error");
        const std::string* message = order_text_member(response, "message");
        return std::unexpected(
            model::ExchangeError::order_rejected(code != nullptr ? model::short_text(*code) : std::string("rejected"),
                                                 message != nullptr ? model::short_text(*message) : std::string()));
    }
    const BufferedValue* response = order_object_member(reply, "success_response");
    const BufferedValue* id = response != nullptr ? document_member(*response, "order_id") : nullptr;
    // The top-level id is tried only when the nested one is absent. A nested id that is not a
    // string is an error, even if a top-level one exists.
    if (id == nullptr) id = document_member(reply, "order_id");
    if (id == nullptr || id->kind() != Kind::Text) return std::unexpected(model::ExchangeError::deserialization("missing order id"));
    return id->as_text();
}

// The venue's verdict on the one order a cancel names: the result of that order id, "success"
// true for a cancellation, false for a refusal with the "failure_reason" as the code ("rejected"
// when there is none). A reply without such a result confirms nothing and is quoted back.
std::expected<void, model::ExchangeError> cancel_verdict(const BufferedValue& reply, std::string_view order_id) {
    // The search goes by order id and not by position, so a result for another order is not taken
    // as the verdict on this one. The first matching entry decides.
    const BufferedValue* results = document_member(reply, "results");
    const BufferedValue* result = nullptr;
    if (results != nullptr && results->kind() == Kind::List) {
        for (const BufferedValue& entry : results->as_list()) {
            const std::string* id = order_text_member(&entry, "order_id");
            if (id != nullptr && *id == order_id) {
                result = &entry;
                break;
            }
        }
    }
    // A missing list, a missing entry and a missing flag all end up as a null pointer here and
    // share the error below.
    const BufferedValue* success = result != nullptr ? document_member(*result, "success") : nullptr;
    if (success == nullptr || success->kind() != Kind::Bool)
        return std::unexpected(model::ExchangeError::deserialization("cancel not confirmed (reply: " +
                                                                     quote_reply(reply) + ")"));
    // The empty braces are the success value of expected<void>.
    if (success->as_bool()) return {};
    const std::string* reason = order_text_member(result, "failure_reason");
    return std::unexpected(model::ExchangeError::order_rejected(
        reason != nullptr ? model::short_text(*reason) : std::string("rejected"), std::string()));
}

// Unlike order_text_member, which gives null, this turns an absent member into an error; it is
// meant for members without which an order cannot be read.
std::expected<const std::string*, model::ExchangeError> order_required_text(const BufferedValue& order, std::string_view key) {
    return stream_text(order, key, KeyForm::Quoted);
}

// The member of `object` with the smallest key.
const BufferedValue* order_first_entry(const BufferedValue& object) {
    // Comparing the keys makes the choice independent of the order in which the members arrived:
    // of "market_market_ioc" and "limit_limit_gtc" the latter is chosen. An empty object gives
    // null. The argument must be an object, which the caller ensures through order_object_member.
    const model::BufferedMember* first = nullptr;
    for (const model::BufferedMember& member : object.as_object())
        if (first == nullptr || member.first < first->first) first = &member;
    return first != nullptr ? &first->second : nullptr;
}

}  // namespace

std::expected<model::OrderStatus, model::ExchangeError> coinbase_order_status(std::string_view status) {
    using model::OrderStatus;
    // An order with CANCEL_QUEUED already reads as canceled. An OPEN order that is partly filled
    // reads as New, and only its filled quantity shows the fill.
    constexpr std::pair<std::string_view, OrderStatus> statuses[] = {
        {"OPEN", OrderStatus::New},           {"QUEUED", OrderStatus::New},
        {"PENDING", OrderStatus::New},        {"FILLED", OrderStatus::Filled},
        {"CANCELLED", OrderStatus::Canceled}, {"CANCEL_QUEUED", OrderStatus::Canceled},
        {"FAILED", OrderStatus::Rejected},    {"REJECTED", OrderStatus::Rejected},
        {"EXPIRED", OrderStatus::Expired}};
    for (const auto& [text, mapped] : statuses)
        if (status == text) return mapped;
    // An unlisted status, or one in another letter case, is an error and not a guess, so a new
    // venue status has to be added to the table before such orders can be read.
    return std::unexpected(model::ExchangeError::deserialization("unknown status " + model::quoted_short(status)));
}

// Side, status and order id are required; the configuration, client id and fill figures may be
// missing. The symbol is taken from the caller as given and is not compared with the order's
// product_id.
std::expected<model::Order, model::ExchangeError> coinbase_parse_order(model::Symbol symbol, const BufferedValue& order) {
    auto side = order_required_text(order, "side");
    if (!side) return std::unexpected(std::move(side.error()));
    auto status = order_required_text(order, "status");
    if (!status) return std::unexpected(std::move(status.error()));

    model::Order out;
    // Without this object the order type, price and quantity keep the defaults of model::Order.
    if (const BufferedValue* config = order_object_member(order, "order_configuration")) {
        // Only the two resting limit configurations read back as limit orders, the GTC one first.
        const BufferedValue* limit = document_member(*config, "limit_limit_gtc");
        if (limit == nullptr) limit = document_member(*config, "limit_limit_gtd");
        if (limit != nullptr) {
            out.order_type = OrderType::Limit;
            // A price that is missing or zero leaves out.price as it was, so a zero is not
            // presented as a limit price.
            if (const model::Decimal price = stream_decimal_or_zero(*limit, "limit_price"); price > model::Decimal{})
                out.price = price;
        }
        // The quantity is read from the configuration whatever its name, so market and stop orders
        // get one too, although their type is not set here.
        if (const BufferedValue* first = order_first_entry(*config)) out.quantity = stream_decimal_or_zero(*first, "base_size");
    }

    auto id = order_required_text(order, "order_id");
    if (!id) return std::unexpected(std::move(id.error()));
    out.id = **id;
    // An empty client id is treated like an absent one.
    if (const std::string* client = order_text_member(&order, "client_order_id"); client != nullptr && !client->empty())
        out.client_order_id = *client;

    // The side is matched in upper case only; anything else is an error, because a wrong guess
    // would turn a buy into a sell.
    if (**side == "BUY") out.side = model::Side::Buy;
    else if (**side == "SELL") out.side = model::Side::Sell;
    else return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(**side)));
    auto mapped = coinbase_order_status(**status);
    if (!mapped) return std::unexpected(std::move(mapped.error()));
    out.status = *mapped;

    out.filled_quantity = stream_decimal_or_zero(order, "filled_size");
    // A zero average means there is no fill to average, so the field is left unset.
    if (const model::Decimal average = stream_decimal_or_zero(order, "average_filled_price"); average > model::Decimal{})
        out.average_price = average;
    out.symbol = std::move(symbol);
    return out;
}

// Nothing is sent until every local check has passed. The returned order is made from the request
// and the venue's id, without a second call to query it.
std::expected<model::Order, model::ExchangeError> CoinbaseAdapter::place_order(const OrderRequest& request) {
    if (request.reduce_only)
        return std::unexpected(order_refusal("reduce_only on a spot order",
                                             "Coinbase Advanced Trade is spot-only and holds no positions to reduce"));
    if (auto checked = check_order(request); !checked) return std::unexpected(std::move(checked.error()));
    // Comes after check_order, so an order that fails the check uses up no generated id. The id
    // chosen here goes into the body and also into the returned order.
    std::string client_order_id = client_ids_.given_or_take(request.client_order_id, client_id_prefix);
    const std::string base_size = decimal_to_plain_text(request.quantity);
    if (request.self_trade_prevention != SelfTradePrevention::None)
        return std::unexpected(order_refusal("a per-order self-trade-prevention policy",
                                             "Coinbase sets self-trade prevention per portfolio"));
    auto configuration = order_configuration(request, base_size);
    if (!configuration) return std::unexpected(std::move(configuration.error()));

    // Two levels are built: a limit order for 0.5 at 100 gives "order_configuration" holding
    // "limit_limit_gtc", which holds base_size "0.5", limit_price "100" and post_only.
    JsonBody wrapped;
    wrapped.object(configuration->name, configuration->body);
    JsonBody body;
    body.text("client_order_id", client_order_id)
        .object("order_configuration", wrapped)
        .text("product_id", coinbase_product_id(request.symbol))
        .text("side", request.side == model::Side::Buy ? "BUY" : "SELL");
    // Of success_response only the id is needed, while error_response is listed without members of
    // its own so that its code and message can be read. The top-level order_id serves the fallback
    // in order_placed_id.
    static constexpr model::KeptMember placed_id_members[] = {{"order_id"}};
    static constexpr model::KeptValue placed_id{placed_id_members};
    static constexpr model::KeptMember placed_members[] = {
        {"success"}, {"error_response"}, {"success_response", &placed_id}, {"order_id"}};
    static constexpr model::KeptValue placed{placed_members};
    auto reply = coinbase_post(*this, "/api/v3/brokerage/orders", body.write(), &placed);
    if (!reply) return std::unexpected(std::move(reply.error()));
    auto id = order_placed_id(*reply);
    if (!id) return std::unexpected(std::move(id.error()));
    return accepted_order(request, std::move(*id), std::move(client_order_id));
}

// The symbol is not used, as the order id alone names the order. A batch with a single id is sent,
// so the reply should hold one result for it.
std::expected<void, model::ExchangeError> CoinbaseAdapter::cancel_order(const model::Symbol&, std::string_view order_id) {
    // Read whole, so a reply without the verdict is quoted as it came.
    auto reply = coinbase_post(*this, "/api/v3/brokerage/orders/batch_cancel",
                               fill_stream_template(R"({"order_ids":["{}"]})", {order_id}));
    if (!reply) return std::unexpected(std::move(reply.error()));
    return cancel_verdict(*reply, order_id);
}

std::expected<model::Order, model::ExchangeError> CoinbaseAdapter::query_order(const model::Symbol& symbol,
                                                                        std::string_view order_id) {
    // The id becomes part of the URL path, so it is first turned into a valid segment; an id that
    // is refused sends nothing.
    auto segment = order_id_segment(order_id);
    if (!segment) return std::unexpected(std::move(segment.error()));
    static constexpr model::KeptMember order_members[] = {{"order"}};
    static constexpr model::KeptValue order_keep{order_members};
    auto reply = coinbase_get(*this, "/api/v3/brokerage/orders/historical/" + *segment, "", &order_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* order = document_member(*reply, "order");
    // A successful reply without an order object is reported as not found, with the id as the
    // caller gave it.
    if (order == nullptr) return std::unexpected(model::ExchangeError::not_found("order " + std::string(order_id)));
    return coinbase_parse_order(symbol, *order);
}

std::expected<std::vector<model::Order>, model::ExchangeError> CoinbaseAdapter::open_orders(
    const std::optional<model::Symbol>& symbol) {
    // The status filter is always sent. The product filter is added only for a given symbol;
    // otherwise open orders of all products are asked for.
    std::string query = "order_status=OPEN";
    if (symbol) query.append("&product_id=").append(percent_encode(coinbase_product_id(*symbol)));
    static constexpr model::KeptMember orders_members[] = {{"orders"}};
    static constexpr model::KeptValue orders_keep{orders_members};
    auto reply = coinbase_get(*this, "/api/v3/brokerage/orders/historical/batch", query, &orders_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const BufferedValue* rows = document_member(*reply, "orders");
    if (rows == nullptr || rows->kind() != Kind::List) return std::unexpected(model::ExchangeError::deserialization("missing orders"));
    std::vector<model::Order> orders;
    orders.reserve(rows->as_list().size());
    for (const BufferedValue& row : rows->as_list()) {
        const std::string* product = order_text_member(&row, "product_id");
        // A given symbol is used for every row. Only without one is the symbol derived from the
        // row's own product_id.
        auto order = coinbase_parse_order(
            symbol ? *symbol : coinbase_symbol_from_product(product != nullptr ? std::string_view(*product) : ""), row);
        // One unreadable order fails the call, so the caller does not take a shortened list for
        // the full set of open orders.
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::coinbase
