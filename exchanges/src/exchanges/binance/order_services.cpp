// Cancelling, querying and listing orders at the service that holds them: spot's order book, and
// on USD-M its order book or, for conditional orders, its Algo Service. The two number their
// orders apart, so on USD-M an id alone is asked of one and, where that one does not know it, of
// the other; the ids of conditional orders met before are asked of the Algo Service first.
// An order of another market than the one asked is not that market's order. The order book's
// requests name the market; the Algo Service's name the id alone, so an algo order's market is
// known, remembered or looked up, before the service is asked to cancel it.
// A conditional order keeps the id its placement returned until it is done: once it triggers, the
// ordinary order it became is queried, cancelled and listed under that id.
#include <algorithm>
#include <charconv>
#include <unordered_set>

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

// Whether the algo order object is of the id asked.
bool is_of(const RawAlgoOrder& raw, std::string_view algo_id) {
    uint64_t id = 0;
    const char* end = algo_id.data() + algo_id.size();
    const auto read = std::from_chars(algo_id.data(), end, id);
    return read.ec == std::errc() && read.ptr == end && id == raw.algoId;
}

bool open_status(model::OrderStatus status) {
    return status == model::OrderStatus::New || status == model::OrderStatus::PartiallyFilled;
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

// The order an algo order object describes, its fills those of the ordinary order it became once
// it names one; `body`, when given, the reply that described it, quoted where it does not read.
std::expected<model::Order, ExchangeError> algo_order(const BinanceAdapter& adapter, const model::Symbol& symbol,
                                                      const RawAlgoOrder& raw, std::string_view body = {}) {
    std::optional<OrderFills> fills;
    if (!raw.actualOrderId.empty()) {
        auto actual = actual_fills(adapter, raw.symbol, raw.actualOrderId);
        if (!actual) return std::unexpected(std::move(actual.error()));
        fills = std::move(*actual);
    }
    auto order = binance_algo_order_from_raw(symbol, raw, fills ? &*fills : nullptr);
    if (!order && !body.empty()) return std::unexpected(with_reply(std::move(order.error()), body));
    return order;
}

// The answer of the service asked first or, where it does not know the order, of the other;
// where neither knows it, the order book's answer stands, its request having named the market.
template <class Ask>
auto at_either(bool algo_first, Ask&& ask) -> decltype(ask(true).result) {
    auto first = ask(algo_first);
    if (!first.unknown) return std::move(first.result);
    auto second = ask(!algo_first);
    if (!second.unknown || algo_first) return std::move(second.result);
    return std::move(first.result);
}

// A service's answer to the request that looks the order up.
template <class T>
ServiceAnswer<T> looked_up(std::expected<T, ExchangeError> result) {
    const bool unknown = !result && unknown_order(result.error());
    return ServiceAnswer<T>{std::move(result), unknown};
}

// The Algo Service's order of another market than the one asked: not that market's order, as
// though the service did not know it, so the order book's answer for the market stands.
template <class T>
ServiceAnswer<T> of_another_market(std::string_view algo_id) {
    return {std::unexpected(ExchangeError::not_found("algo order " + std::string(algo_id) + " of another market")), true};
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
    const bool met = algo_orders_.find(order_id) != nullptr;
    return at_either(met, [&](bool algo) { return cancel_at(algo, pair, order_id); });
}

std::expected<model::Order, ExchangeError> BinanceAdapter::query_futures_order(const model::Symbol& symbol,
                                                                        std::string_view order_id) {
    const bool met = algo_orders_.find(order_id) != nullptr;
    return at_either(met, [&](bool algo) { return query_at(algo, symbol, order_id); });
}

ServiceAnswer<void> BinanceAdapter::cancel_at(bool algo, std::string_view pair, std::string_view order_id) {
    if (algo) return cancel_algo_order(pair, order_id);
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

ServiceAnswer<void> BinanceAdapter::cancel_algo_order(std::string_view pair, std::string_view algo_id) {
    RawAlgoOrder order;
    if (const RawAlgoOrder* known = algo_orders_.find(algo_id)) {
        order = *known;
    } else {
        auto found = look_up_algo_order(algo_id);
        if (!found.result) return {std::unexpected(std::move(found.result.error())), found.unknown};
        order = std::move(found.result->order);
    }
    if (order.symbol != pair) return of_another_market<void>(algo_id);
    if (order.actualOrderId.empty()) {
        auto body = binance_signed_request(*this, net::HttpMethod::Delete, "/fapi/v1/algoOrder", algo_query(algo_id));
        std::expected<void, ExchangeError> cancelled;
        if (body) cancelled = binance_algo_cancel_reply(*body);
        else cancelled = std::unexpected(std::move(body.error()));
        if (cancelled) {
            order.algoStatus = "CANCELED";
            algo_orders_.remember(order);
            return {};
        }
        // Only the venue's own refusal may mean the order has triggered, or is not the service's.
        if (cancelled.error().get_if<ExchangeError::Exchange>() == nullptr) return {std::move(cancelled)};
        // Whether it has, the service says; where it cannot be asked, that failure is the cancel's,
        // since the order the refused one became may rest at the venue.
        auto found = look_up_algo_order(algo_id);
        if (!found.result) return {std::unexpected(std::move(found.result.error())), found.unknown};
        order = std::move(found.result->order);
        if (order.actualOrderId.empty()) {
            // "Unknown order" of an order the service still holds, not triggered or not yet naming
            // what it became, is no sign that the order is gone.
            if (!unknown_order(cancelled.error()) || binance_algo_done(order.algoStatus)) return {std::move(cancelled)};
            const auto& refusal = *cancelled.error().get_if<ExchangeError::Exchange>();
            return {std::unexpected(ExchangeError::order_rejected(
                refusal.code, refusal.message + " (algo order " + std::string(algo_id) + " is " +
                                  quote_reply(order.algoStatus) + ")"))};
        }
    }
    // A triggered order lives on as the ordinary order it became, which the Algo Service no longer
    // cancels: that order is the one to cancel, and its answer is the cancel's.
    return {cancel_at(false, pair, order.actualOrderId).result};
}

ServiceAnswer<model::Order> BinanceAdapter::query_at(bool algo, const model::Symbol& symbol, std::string_view order_id) {
    if (algo) return query_algo_order(symbol, order_id);
    auto body = binance_signed_request(*this, net::HttpMethod::Get, futures() ? "/fapi/v1/order" : "/api/v3/order",
                                       order_query(binance_pair(symbol), order_id));
    if (!body) return looked_up<model::Order>(std::unexpected(std::move(body.error())));
    auto order = binance_order_from_body(symbol, *body);
    if (!order) return {std::unexpected(with_reply(std::move(order.error()), *body))};
    return {std::move(order)};
}

ServiceAnswer<model::Order> BinanceAdapter::query_algo_order(const model::Symbol& symbol, std::string_view algo_id) {
    const std::string pair = binance_pair(symbol);
    if (const RawAlgoOrder* known = algo_orders_.find(algo_id)) {
        if (known->symbol != pair) return of_another_market<model::Order>(algo_id);
        // Once it has become an ordinary order, that order holds all the Algo Service would add.
        if (!known->actualOrderId.empty()) return {algo_order(*this, symbol, RawAlgoOrder(*known))};
    }
    auto found = look_up_algo_order(algo_id);
    if (!found.result) return {std::unexpected(std::move(found.result.error())), found.unknown};
    if (found.result->order.symbol != pair) return of_another_market<model::Order>(algo_id);
    return {algo_order(*this, symbol, found.result->order, found.result->reply)};
}

ServiceAnswer<FoundAlgoOrder> BinanceAdapter::look_up_algo_order(std::string_view algo_id) {
    auto body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/algoOrder", algo_query(algo_id));
    if (!body) {
        auto answer = looked_up<FoundAlgoOrder>(std::unexpected(std::move(body.error())));
        if (answer.unknown) algo_orders_.forget(algo_id);
        return answer;
    }
    auto raw = binance_raw_algo_order(*body);
    if (!raw) return {std::unexpected(std::move(raw.error()))};
    if (!is_of(*raw, algo_id)) {
        return {std::unexpected(with_reply(
            ExchangeError::deserialization("the reply for algo order " + quote_reply(algo_id) + " is of another"), *body))};
    }
    return {FoundAlgoOrder{algo_orders_.remember(*raw), std::move(*body)}};
}

std::expected<model::Order, ExchangeError> BinanceAdapter::placed_algo_order(const model::Symbol& symbol,
                                                                      std::string_view body) {
    auto raw = binance_raw_algo_order(body);
    if (!raw) return std::unexpected(std::move(raw.error()));
    return algo_order(*this, symbol, algo_orders_.remember(*raw), body);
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

// The order book's open orders and the Algo Service's, which lists the conditional orders that
// have not triggered. A triggered order is listed under its own id while the ordinary order it
// became is open, as query_order gives it. What a remembered order became, the Algo Service says
// when it lists the order no more, once; an order that triggers after the order book's list was
// read is then asked of the order book, so none is missed. A triggered order the adapter has not
// met (placed before a restart) is listed under the ordinary order's id, the only one the lists
// give, and query and cancel know it by either id; once its own id has been asked, the adapter
// remembers it, and lists it under that id.
std::expected<std::vector<model::Order>, ExchangeError> BinanceAdapter::open_futures_orders(
    const std::optional<model::Symbol>& symbol) {
    const std::string pair = symbol ? binance_pair(*symbol) : std::string();
    const std::string query = symbol ? "symbol=" + percent_encode(pair) : std::string();
    auto body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/openOrders", query);
    if (!body) return std::unexpected(std::move(body.error()));
    auto raws = binance_raw_orders(*body);
    if (!raws) return std::unexpected(std::move(raws.error()));
    auto algo_body = binance_signed_request(*this, net::HttpMethod::Get, "/fapi/v1/openAlgoOrders", query);
    if (!algo_body) return std::unexpected(std::move(algo_body.error()));
    auto algos = binance_raw_algo_orders(*algo_body);
    if (!algos) return std::unexpected(std::move(algos.error()));

    std::unordered_set<std::string> listed;
    for (const RawAlgoOrder& algo : *algos) {
        algo_orders_.remember(algo);
        listed.insert(std::to_string(algo.algoId));
    }
    std::vector<RawAlgoOrder> looked;  // as the Algo Service describes them now
    for (const std::string& id : algo_orders_.awaiting(pair)) {
        if (listed.contains(id)) continue;
        auto found = look_up_algo_order(id);
        if (!found.result && found.unknown) continue;  // gone, and forgotten
        if (!found.result) return std::unexpected(std::move(found.result.error()));
        looked.push_back(std::move(found.result->order));
    }

    const auto market_of = [&](std::string_view venue_pair) { return symbol ? *symbol : split_binance_symbol(venue_pair); };
    const auto listed_ordinary = [&](const RawAlgoOrder& algo) {
        return std::ranges::any_of(*raws, [&](const RawOrder& raw) {
            return (raw.symbol.empty() ? pair : raw.symbol) == algo.symbol && std::to_string(raw.orderId) == algo.actualOrderId;
        });
    };
    std::vector<model::Order> orders;
    orders.reserve(raws->size() + algos->size() + looked.size());
    for (const RawOrder& raw : *raws) {
        const std::string_view raw_pair = raw.symbol.empty() ? std::string_view(pair) : std::string_view(raw.symbol);
        std::expected<model::Order, ExchangeError> order;
        if (const RawAlgoOrder* from = algo_orders_.became(raw_pair, std::to_string(raw.orderId))) {
            auto fills = binance_order_fills(raw);
            if (!fills) return std::unexpected(std::move(fills.error()));
            order = binance_algo_order_from_raw(market_of(from->symbol), *from, &*fills);
        } else {
            order = binance_order_from_raw(market_of(raw.symbol), raw);
        }
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
    }
    const auto list_algo = [&](const RawAlgoOrder& algo, bool looked_now) -> std::expected<void, ExchangeError> {
        std::optional<OrderFills> fills;
        if (!algo.actualOrderId.empty()) {
            // Listed above under its own id; or known to have become that order before the order
            // book's list was read, and so no longer open. Learnt since, the order book says.
            if (listed_ordinary(algo) || !looked_now) return {};
            auto actual = actual_fills(*this, algo.symbol, algo.actualOrderId);
            if (!actual && unknown_order(actual.error())) return {};
            if (!actual) return std::unexpected(std::move(actual.error()));
            if (!open_status(actual->status)) return {};
            fills = std::move(*actual);
        } else if (auto status = binance_algo_status(algo.algoStatus); status && (!*status || !open_status(**status))) {
            return {};  // done, or triggered without naming an ordinary order yet: none is open under its id
        }
        auto order = binance_algo_order_from_raw(market_of(algo.symbol), algo, fills ? &*fills : nullptr);
        if (!order) return std::unexpected(std::move(order.error()));
        orders.push_back(std::move(*order));
        return {};
    };
    for (const RawAlgoOrder& algo : *algos) {
        if (auto listed_algo = list_algo(algo, false); !listed_algo) return std::unexpected(std::move(listed_algo.error()));
    }
    for (const RawAlgoOrder& algo : looked) {
        if (auto listed_algo = list_algo(algo, true); !listed_algo) return std::unexpected(std::move(listed_algo.error()));
    }
    return orders;
}

}  // namespace tarvex::exchanges::binance
