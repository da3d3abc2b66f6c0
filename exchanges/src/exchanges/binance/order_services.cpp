// Cancelling, querying and listing orders at the service that holds them: spot's order book, and
// on USD-M its order book or, for conditional orders, its Algo Service. The two number their
// orders apart, so on USD-M an id alone is asked of one and, where that one does not know it, of
// the other; the ids of conditional orders met before are asked of the Algo Service first.
#include <algorithm>

#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::ExchangeError;

std::string order_query(std::string_view pair, std::string_view order_id) {
    return "symbol=" + percent_encode(pair) + "&orderId=" + percent_encode(order_id);
}

std::string algo_query(std::string_view algo_id) { return "algoId=" + percent_encode(algo_id); }

// The market of the ordinary order an algo order became: the algo order's own, else the one asked.
std::string actual_pair(const RawAlgoOrder& raw, const model::Symbol& asked) {
    return raw.symbol.empty() ? binance_pair(asked) : raw.symbol;
}

std::expected<RawAlgoOrder, ExchangeError> algo_object(const BinanceAdapter& adapter, std::string_view algo_id) {
    auto body = binance_signed_request(adapter, net::HttpMethod::Get, "/fapi/v1/algoOrder", algo_query(algo_id));
    if (!body) return std::unexpected(std::move(body.error()));
    return binance_raw_algo_order(*body);
}

// The fills of the ordinary order `order_id` of `pair`, the one a triggered algo order became.
std::expected<OrderFills, ExchangeError> actual_fills(const BinanceAdapter& adapter, std::string_view pair,
                                                      std::string_view order_id) {
    auto body = binance_signed_request(adapter, net::HttpMethod::Get, "/fapi/v1/order", order_query(pair, order_id));
    if (!body) return std::unexpected(std::move(body.error()));
    auto raw = binance_raw_order(*body);
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto fills = binance_order_fills(*raw);
    if (!fills) return std::unexpected(with_reply(std::move(fills.error()), *body));
    return fills;
}

// The order an algo order object of `body` describes, its fills those of the ordinary order it
// became once it names one.
std::expected<model::Order, ExchangeError> algo_order(const BinanceAdapter& adapter, const model::Symbol& symbol,
                                                      const RawAlgoOrder& raw, std::string_view body) {
    std::optional<OrderFills> fills;
    if (!raw.actualOrderId.empty()) {
        auto actual = actual_fills(adapter, actual_pair(raw, symbol), raw.actualOrderId);
        if (!actual) return std::unexpected(std::move(actual.error()));
        fills = std::move(*actual);
    }
    auto order = binance_algo_order_from_raw(symbol, raw, fills ? &*fills : nullptr);
    if (!order) return std::unexpected(with_reply(std::move(order.error()), body));
    return order;
}

// The answer of the service asked first or, where it does not know the order, of the other;
// where neither knows it, the first one's answer stands.
template <class Ask>
auto at_either(bool algo_first, Ask&& ask) -> decltype(ask(true).result) {
    auto first = ask(algo_first);
    if (!first.unknown) return std::move(first.result);
    auto second = ask(!algo_first);
    if (second.unknown) return std::move(first.result);
    return std::move(second.result);
}

// A service's answer to the request that looks the order up.
template <class T>
ServiceAnswer<T> looked_up(std::expected<T, ExchangeError> result) {
    const bool unknown = !result && unknown_order(result.error());
    return ServiceAnswer<T>{std::move(result), unknown};
}

}  // namespace

bool unknown_order(const ExchangeError& error) {
    const auto* refusal = error.get_if<ExchangeError::Exchange>();
    return refusal != nullptr && (refusal->code == "-2011" || refusal->code == "-2013");
}

std::expected<void, ExchangeError> BinanceAdapter::cancel_order(const model::Symbol& symbol, std::string_view order_id) {
    if (futures()) return cancel_futures_order(symbol, order_id);
    return cancel_at(false, binance_pair(symbol), order_id).result;
}

std::expected<model::Order, ExchangeError> BinanceAdapter::query_order(const model::Symbol& symbol,
                                                                std::string_view order_id) {
    if (futures()) return query_futures_order(symbol, order_id);
    return query_at(false, symbol, order_id).result;
}

std::expected<void, ExchangeError> BinanceAdapter::cancel_futures_order(const model::Symbol& symbol,
                                                                 std::string_view order_id) {
    const std::string pair = binance_pair(symbol);
    return at_either(algo_ids_.contains(order_id), [&](bool algo) { return cancel_at(algo, pair, order_id); });
}

std::expected<model::Order, ExchangeError> BinanceAdapter::query_futures_order(const model::Symbol& symbol,
                                                                        std::string_view order_id) {
    return at_either(algo_ids_.contains(order_id), [&](bool algo) { return query_at(algo, symbol, order_id); });
}

ServiceAnswer<void> BinanceAdapter::cancel_at(bool algo, std::string_view pair, std::string_view order_id) {
    if (!algo) {
        auto body = binance_signed_request(*this, net::HttpMethod::Delete, futures() ? "/fapi/v1/order" : "/api/v3/order",
                                           order_query(pair, order_id));
        if (!body) return looked_up<void>(std::unexpected(std::move(body.error())));
        // The venue confirms a cancel with the cancelled order's object; a 2xx reply without one (an
        // error page a proxy sent, an empty object) confirms nothing. Only its fields are read: the
        // order may be of a type this adapter does not place.
        auto cancelled = binance_raw_order(*body);
        if (!cancelled) return {std::unexpected(std::move(cancelled.error()))};
        return {};
    }
    auto body = binance_signed_request(*this, net::HttpMethod::Delete, "/fapi/v1/algoOrder", algo_query(order_id));
    std::expected<void, ExchangeError> cancelled;
    if (body) cancelled = binance_algo_cancel_reply(*body);
    else cancelled = std::unexpected(std::move(body.error()));
    if (cancelled) algo_ids_.remember(std::string(order_id));
    // Only the venue's own refusal may mean the order has triggered, or is not the service's.
    if (cancelled || cancelled.error().get_if<ExchangeError::Exchange>() == nullptr) return {std::move(cancelled)};
    // A triggered order lives on as the ordinary order it became, which the Algo Service no longer
    // cancels: that order is the one to cancel.
    auto raw = algo_object(*this, order_id);
    if (!raw) return {std::move(cancelled), unknown_order(raw.error())};
    algo_ids_.remember(std::to_string(raw->algoId));
    if (raw->actualOrderId.empty()) return {std::move(cancelled)};
    return {cancel_at(false, raw->symbol.empty() ? pair : std::string_view(raw->symbol), raw->actualOrderId).result};
}

ServiceAnswer<model::Order> BinanceAdapter::query_at(bool algo, const model::Symbol& symbol, std::string_view order_id) {
    if (!algo) {
        auto body = binance_signed_request(*this, net::HttpMethod::Get, futures() ? "/fapi/v1/order" : "/api/v3/order",
                                           order_query(binance_pair(symbol), order_id));
        if (!body) return looked_up<model::Order>(std::unexpected(std::move(body.error())));
        auto order = binance_order_from_body(symbol, *body);
        if (!order) return {std::unexpected(with_reply(std::move(order.error()), *body))};
        return {std::move(order)};
    }
    auto body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/algoOrder", algo_query(order_id));
    if (!body) return looked_up<model::Order>(std::unexpected(std::move(body.error())));
    auto raw = binance_raw_algo_order(*body);
    if (!raw) return {std::unexpected(std::move(raw.error()))};
    algo_ids_.remember(std::to_string(raw->algoId));
    return {algo_order(*this, symbol, *raw, *body)};
}

std::expected<model::Order, ExchangeError> BinanceAdapter::placed_algo_order(const model::Symbol& symbol,
                                                                      std::string_view body) {
    auto raw = binance_raw_algo_order(body);
    if (!raw) return std::unexpected(std::move(raw.error()));
    algo_ids_.remember(std::to_string(raw->algoId));
    return algo_order(*this, symbol, *raw, body);
}

std::expected<std::vector<model::Order>, ExchangeError> BinanceAdapter::open_orders(const std::optional<model::Symbol>& symbol) {
    if (futures()) return open_futures_orders(symbol);
    const std::string query = symbol ? "symbol=" + percent_encode(binance_pair(*symbol)) : std::string();
    auto body = binance_signed_request(*this, net::HttpMethod::Get, "/api/v3/openOrders", query);
    if (!body) return std::unexpected(std::move(body.error()));
    auto raws = binance_raw_orders(*body);
    if (!raws) return std::unexpected(std::move(raws.error()));
    return convert_rows<model::Order>(*raws, [&](const RawOrder& raw) {
        return binance_order_from_raw(symbol ? *symbol : split_binance_symbol(raw.symbol), raw);
    });
}

std::expected<std::vector<model::Order>, ExchangeError> BinanceAdapter::open_futures_orders(
    const std::optional<model::Symbol>& symbol) {
    const std::string query = symbol ? "symbol=" + percent_encode(binance_pair(*symbol)) : std::string();
    auto body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/openOrders", query);
    if (!body) return std::unexpected(std::move(body.error()));
    auto raws = binance_raw_orders(*body);
    if (!raws) return std::unexpected(std::move(raws.error()));
    auto algo_body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/openAlgoOrders", query);
    if (!algo_body) return std::unexpected(std::move(algo_body.error()));
    auto algos = binance_raw_algo_orders(*algo_body);
    if (!algos) return std::unexpected(std::move(algos.error()));

    // A triggered conditional order is listed once, as query_order gives it: under its own id,
    // with the state of the ordinary order it became, while that one is open.
    const auto actual_of = [&](const RawOrder& raw) {
        const std::string id = std::to_string(raw.orderId);
        return std::ranges::find(*algos, id, &RawAlgoOrder::actualOrderId);
    };
    const auto market_of = [&](std::string_view pair) { return symbol ? *symbol : split_binance_symbol(pair); };
    std::vector<model::Order> orders;
    orders.reserve(raws->size() + algos->size());
    for (const RawOrder& raw : *raws) {
        if (actual_of(raw) != algos->end()) continue;
        auto order = binance_order_from_raw(market_of(raw.symbol), raw);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    for (const RawAlgoOrder& algo : *algos) {
        algo_ids_.remember(std::to_string(algo.algoId));
        std::optional<OrderFills> fills;
        if (!algo.actualOrderId.empty()) {
            const auto actual = std::ranges::find_if(
                *raws, [&](const RawOrder& raw) { return std::to_string(raw.orderId) == algo.actualOrderId; });
            if (actual == raws->end()) continue;  // the order it became is no longer open
            auto read = binance_order_fills(*actual);
            if (!read) return std::unexpected(std::move(read.error()));
            fills = std::move(*read);
        } else if (auto status = binance_algo_status(algo.algoStatus); status && !*status) {
            continue;  // triggered, it names no ordinary order yet: none is open under its id
        }
        auto order = binance_algo_order_from_raw(market_of(algo.symbol), algo, fills ? &*fills : nullptr);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    return orders;
}

}  // namespace tarvex::exchanges::binance
