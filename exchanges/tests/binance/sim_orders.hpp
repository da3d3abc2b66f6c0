/*
 * Plays the venue's order endpoints in memory, so that an adapter can be tested against replies
 * that depend on earlier requests. A request enters through DeskTransport; the desk then matches
 * its path, checks its signature, stores its parameters and passes control to one handler, which
 * reads or changes an order and writes the JSON reply. The handlers share the stored parameters,
 * so a desk serves one request at a time. Between requests a test may call trigger, which adds an
 * ordinary order for a conditional one.
 */
#pragma once
// The orders of a simulated Binance, held to what the venue documents: every request signed as
// the venue checks it, spot's order book with its stop types, and on USD-M the order book, which
// refuses conditional orders with -4120, beside the Algo Service that takes them. A parameter the
// endpoint does not read is refused, as the venue refuses it. A conditional order triggers when
// the test says so, and becomes an ordinary order that the Algo Service names.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binance/fixture.hpp"
#include "support/query_text.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::exchanges::binance::testing {

// Orders are never erased: cancelling, filling and triggering change the status alone. An id
// therefore stays good for queries, and the pointers from find_order and find_algo stay valid, as
// a std::map does not move its nodes.
class SimOrderDesk {
public:
    // The market is fixed for the life of the desk and decides the path prefix, the order types
    // taken and the shape of an order's JSON.
    explicit SimOrderDesk(bool futures) : futures_(futures) {}

    // The answer to an order request; none for a path that is not the desk's.
    std::optional<net::HttpResponse> answer(const net::HttpRequest& request) {
        // Adding 3 steps over "://", so the slash found is the one that starts the path. The URL
        // must have a path, or substr throws.
        const size_t path_at = request.url.find('/', request.url.find("://") + 3);
        // Without a question mark this is npos, and the substr below simply runs to the end of the
        // URL.
        const size_t query_at = request.url.find('?');
        const std::string path = request.url.substr(path_at, query_at - path_at);
        const std::string_view prefix = futures_ ? "/fapi/v1/" : "/api/v3/";
        // The name is cut before the prefix is checked, and min keeps substr from throwing on a
        // path shorter than the prefix. "/api/v3/order" leaves "order"; for a foreign path the
        // name means nothing until starts_with has passed.
        const std::string_view name = std::string_view(path).substr(std::min(path.size(), prefix.size()));
        const bool algo_service = name == "algoOrder" || name == "openAlgoOrders";
        if (!path.starts_with(prefix) || (name != "order" && name != "openOrders" && !(futures_ && algo_service)))
            return std::nullopt;
        // Comes before the parameters are stored, so a badly signed request changes nothing in the
        // desk. It also refuses a URL without a query, which makes query_at usable on the next
        // line.
        if (!signed_as_the_venue_signs(request, query_at)) return error(-1022, "Signature for this request is not valid.", 401);
        params_ = read_params(request.url.substr(query_at + 1));
        const bool post = request.method == net::HttpMethod::Post, get = request.method == net::HttpMethod::Get;
        // A method other than POST or GET counts as a cancel; the two list endpoints do not look
        // at the method.
        if (name == "order") return post ? place() : get ? query() : cancel();
        if (name == "openOrders") return open_orders();
        if (name == "algoOrder") return post ? place_algo() : get ? query_algo() : cancel_algo();
        return open_algo_orders();
    }

    // The market reaches the conditional order's trigger: a stop market order becomes a market
    // order that fills at once, at the trigger price; a stop limit order a limit order that rests.
    void trigger(uint64_t algo_id) {
        // An unknown id throws. The status is not looked at, so the test has to call this once, on
        // an order still NEW: a second call would add a second ordinary order.
        Algo& algo = algos_.at(algo_id);
        const bool market = algo.type == "STOP_MARKET";
        // The values go in by position. A STOP_MARKET of quantity 2 with trigger 90 becomes a
        // MARKET order, FILLED, executed 2, price 0, average 90. The client id carries over from
        // the conditional order.
        Ordinary order{algo.pair, next_order_id_++, algo.client, algo.side, market ? "MARKET" : "LIMIT",
                       market ? "FILLED" : "NEW", algo.quantity, market ? algo.quantity : "0",
                       market ? "0" : algo.price, market ? algo.trigger : "0"};
        // Either status is no longer NEW, which takes the order off the open list and out of reach
        // of cancel_algo.
        algo.status = market ? "FINISHED" : "TRIGGERED";
        // The link that query_algo reports as actualOrderId, by which a caller finds the ordinary
        // order.
        algo.actual = std::to_string(order.id);
        orders_.emplace(order.id, std::move(order));
    }

    // The statuses the venue holds: of each ordinary order, and of each algo order.
    std::string status_of(uint64_t order_id) const { return orders_.at(order_id).status; }
    std::string algo_status_of(uint64_t algo_id) const { return algos_.at(algo_id).status; }
    // Counts every conditional order ever placed, cancelled and triggered ones too.
    size_t algo_orders() const { return algos_.size(); }

private:
    // Amounts and prices stay the text that was sent, so replies repeat them digit for digit.
    // Orders are built by position and nearly every field is a string: a change in the field order
    // still compiles and puts values in the wrong place.
    struct Ordinary {
        std::string pair;
        uint64_t id = 0;
        std::string client, side, type, status, quantity, executed, price, average;
    };
    // The same care with field order applies here. The last field, actual, is empty until the
    // order triggers.
    struct Algo {
        uint64_t id = 0;
        std::string client, type, pair, side, quantity, status, trigger, price, time_in_force, actual;
    };

    // The message goes into the JSON as it is, so it must already be escaped; the -1100 text below
    // doubles its backslashes for this reason.
    static net::HttpResponse error(int code, std::string_view msg, uint16_t status = 400) {
        return net::HttpResponse{{}, R"({"code":)" + std::to_string(code) + R"(,"msg":")" + std::string(msg) + "\"}", status};
    }
    static net::HttpResponse ok(std::string body) { return net::HttpResponse{{}, std::move(body), 200}; }

    // The key and the signature: HMAC-SHA256 of everything before "&signature=".
    static bool signed_as_the_venue_signs(const net::HttpRequest& request, size_t query_at) {
        const size_t signature_at = request.url.find("&signature=");
        if (query_at == std::string::npos || signature_at == std::string::npos) return false;
        // The text strictly between the question mark and "&signature=", for example
        // "recvWindow=5000&timestamp=42".
        const std::string signed_text = request.url.substr(query_at + 1, signature_at - query_at - 1);
        const bool keyed = std::ranges::any_of(
            request.headers, [](const auto& header) { return header.first == "X-MBX-APIKEY" && header.second == api_key; });
        // The ampersand in the search means that the timestamp may not come first. The 11 is the
        // length of "&signature=", and all that follows must equal the digest, so the signature
        // has to be the last parameter.
        return keyed && signed_text.find("&timestamp=") != std::string::npos &&
               request.url.substr(signature_at + 11) == hex_encode(digest_bytes(hmac_sha256(api_secret, signed_text)));
    }

    static std::map<std::string, std::string> read_params(std::string_view query) {
        std::map<std::string, std::string> params = exchanges::testing::query_params(query);
        // Every signed request carries these three; left in, they would count as unread parameters
        // and each request would get -1104.
        for (const char* signing : {"recvWindow", "timestamp", "signature"}) params.erase(signing);
        return params;
    }

    // An absent parameter and an empty one both give an empty text. Where the difference matters,
    // ask params_.contains, as place_algo does.
    std::string param(const std::string& name) const {
        const auto found = params_.find(name);
        return found == params_.end() ? std::string() : found->second;
    }
    // -1104 when a parameter is not among those the endpoint reads; -1102 when one it requires is missing.
    std::optional<net::HttpResponse> refused_parameters(const std::set<std::string>& read, const std::set<std::string>& required) const {
        // Sending symbol, side and foo to an endpoint that reads the first two gives known 2
        // against 3 sent, and so -1104. This goes before the check for missing ones, so a request
        // wrong in both ways gets -1104.
        size_t known = 0;
        for (const auto& [name, value] : params_) known += read.contains(name) ? 1 : 0;
        if (known != params_.size())
            return error(-1104, "Not all sent parameters were read; read '" + std::to_string(known) +
                                    "' parameter(s) but was sent '" + std::to_string(params_.size()) + "'.");
        for (const std::string& name : required)
            if (param(name).empty())
                return error(-1102, "Mandatory parameter '" + name + "' was not sent, was empty/null, or malformed.");
        return std::nullopt;
    }
    // One to 36 letters, digits or the listed marks. The cast is needed because isalnum is
    // undefined for a negative char.
    static bool client_id_reads(std::string_view id) {
        return !id.empty() && id.size() <= 36 && std::ranges::all_of(id, [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) || std::string_view(".:/_-").find(c) != std::string_view::npos;
               });
    }

    // The times, timeInForce and quote totals are constants whatever the order, so a test cannot
    // draw on them. Ids are numbers in the JSON, while prices and quantities are strings.
    std::string order_json(const Ordinary& o) const {
        if (!futures_)
            return R"({"symbol":")" + o.pair + R"(","orderId":)" + std::to_string(o.id) + R"(,"orderListId":-1,"clientOrderId":")" +
                   o.client + R"(","transactTime":1507725176595,"price":")" + o.price + R"(","origQty":")" + o.quantity +
                   R"(","executedQty":")" + o.executed + R"(","cummulativeQuoteQty":"0","status":")" + o.status +
                   R"(","timeInForce":"GTC","type":")" + o.type + R"(","side":")" + o.side + R"("})";
        return R"({"avgPrice":")" + o.average + R"(","clientOrderId":")" + o.client + R"(","cumQuote":"0","executedQty":")" +
               o.executed + R"(","orderId":)" + std::to_string(o.id) + R"(,"origQty":")" + o.quantity + R"(","price":")" +
               o.price + R"(","reduceOnly":false,"side":")" + o.side + R"(","positionSide":"BOTH","status":")" + o.status +
               R"(","symbol":")" + o.pair + R"(","timeInForce":"GTC","type":")" + o.type + R"(","updateTime":1566818724722})";
    }

    // The placement's reply; a query's adds the ordinary order it became.
    static std::string algo_json(const Algo& a, bool query) {
        std::string text = R"({"algoId":)" + std::to_string(a.id) + R"(,"clientAlgoId":")" + a.client +
                           R"(","algoType":"CONDITIONAL","orderType":")" + a.type + R"(","symbol":")" + a.pair + R"(","side":")" +
                           a.side + R"(","positionSide":"BOTH","timeInForce":")" + a.time_in_force + R"(","quantity":")" +
                           a.quantity + R"(","algoStatus":")" + a.status + R"(","triggerPrice":")" + a.trigger +
                           R"(","price":")" + (a.price.empty() ? "0.00" : a.price) +
                           R"(","icebergQuantity":null,"selfTradePreventionMode":"EXPIRE_MAKER","workingType":"CONTRACT_PRICE","priceMatch":"NONE","closePosition":false,"priceProtect":false,"reduceOnly":false,"activatePrice":"","callbackRate":"","createTime":1750485492076,"updateTime":1750485492076,"triggerTime":0,"goodTillDate":0)";
        // Both fields are always there in a query but stay empty until the order has triggered;
        // after that the price given is the trigger price.
        if (query) text += R"(,"actualOrderId":")" + a.actual + R"(","actualPrice":")" + (a.actual.empty() ? "" : a.trigger) + "\"";
        return text + "}";
    }

    net::HttpResponse place() {
        const std::string type = param("type");
        const std::set<std::string> conditional = {"STOP", "STOP_MARKET", "TAKE_PROFIT", "TAKE_PROFIT_MARKET", "TRAILING_STOP_MARKET"};
        // Has to come before the check of types, which would otherwise answer -1116 for a
        // conditional order on USD-M.
        if (futures_ && conditional.contains(type))
            return error(-4120, "Order type not supported for this endpoint. Please use the Algo Order API endpoints instead.");
        const std::set<std::string> types = futures_ ? std::set<std::string>{"MARKET", "LIMIT"}
                                                     : std::set<std::string>{"MARKET", "LIMIT", "LIMIT_MAKER", "STOP_LOSS", "STOP_LOSS_LIMIT"};
        if (!types.contains(type)) return error(-1116, "Invalid orderType.");
        std::set<std::string> required = {"symbol", "side", "type", "quantity"};
        // The two rules add up: LIMIT_MAKER needs a price, STOP_LOSS a stopPrice, and
        // STOP_LOSS_LIMIT both.
        if (type.find("LIMIT") != std::string::npos) required.insert("price");
        if (type.starts_with("STOP")) required.insert("stopPrice");
        if (auto refused = refused_parameters({"symbol", "side", "type", "quantity", "price", "stopPrice", "timeInForce",
                                               "newClientOrderId", "reduceOnly", "positionSide", "selfTradePreventionMode"},
                                              required))
            return *refused;
        // A market order fills whole at the fixed price 100.5; every other type rests as NEW.
        const bool fills = type == "MARKET";
        Ordinary order{param("symbol"), next_order_id_++, param("newClientOrderId"), param("side"), type,
                       fills ? "FILLED" : "NEW", param("quantity"), fills ? param("quantity") : "0",
                       param("price").empty() ? "0" : param("price"), fills ? "100.5" : "0"};
        // An order sent without a client id gets one made from its number, so the first of a desk
        // becomes sim8886774.
        if (order.client.empty()) order.client = "sim" + std::to_string(order.id);
        return ok(order_json(orders_.emplace(order.id, order).first->second));
    }

    Ordinary* find_order() {
        // A missing or unreadable orderId turns into 0, which no order has, as the ids start far
        // above it. The pair must match as well, so the right id under the wrong symbol is not
        // found.
        const auto found = orders_.find(std::strtoull(param("orderId").c_str(), nullptr, 10));
        return found == orders_.end() || found->second.pair != param("symbol") ? nullptr : &found->second;
    }
    net::HttpResponse query() {
        const Ordinary* order = find_order();
        return order ? ok(order_json(*order)) : error(-2013, "Order does not exist.");
    }
    net::HttpResponse cancel() {
        Ordinary* order = find_order();
        // Only a resting order can be cancelled: a filled one, or a second cancel of the same
        // order, gets -2011.
        if (order == nullptr || (order->status != "NEW" && order->status != "PARTIALLY_FILLED")) return error(-2011, "Unknown order sent.");
        order->status = "CANCELED";
        return ok(order_json(*order));
    }
    net::HttpResponse open_orders() {
        std::string list = "[";
        // The map runs in id order, so the oldest order comes first. An empty symbol lists every
        // pair, and a comma goes in once the list holds more than its opening bracket.
        for (const auto& [id, order] : orders_)
            if ((order.status == "NEW" || order.status == "PARTIALLY_FILLED") && (param("symbol").empty() || order.pair == param("symbol")))
                list += (list.size() > 1 ? "," : "") + order_json(order);
        return ok(list + "]");
    }

    net::HttpResponse place_algo() {
        if (param("algoType") != "CONDITIONAL") return error(-1130, "Invalid data sent for a parameter.");
        const std::string type = param("type");
        if (type != "STOP_MARKET" && type != "STOP" && type != "TAKE_PROFIT_MARKET" && type != "TAKE_PROFIT")
            return error(-1116, "Invalid orderType.");
        // The limit types must bring price and timeInForce; the others need neither.
        const bool limit = type == "STOP" || type == "TAKE_PROFIT";
        std::set<std::string> required = {"symbol", "side", "type", "quantity", "triggerPrice"};
        if (limit) required.insert({"price", "timeInForce"});
        if (auto refused = refused_parameters({"algoType", "symbol", "side", "type", "quantity", "price", "triggerPrice", "timeInForce",
                                               "clientAlgoId", "reduceOnly", "positionSide", "selfTradePreventionMode"},
                                              required))
            return *refused;
        // price is among the names the endpoint reads, so the check above lets it through and this
        // one turns it away for market types, even when it is empty.
        if (!limit && params_.contains("price")) return error(-1106, "Parameter 'price' sent when not required.");
        // Leaving the id out is allowed, but one that is sent has to be well formed; an empty one
        // is refused.
        if (params_.contains("clientAlgoId") && !client_id_reads(param("clientAlgoId")))
            return error(-1100, R"(Illegal characters found in parameter 'clientAlgoId'; legal range is '^[\\.A-Z\\:/a-z0-9_-]{1,36}$'.)");
        // By position again: after NEW come trigger, price, time in force and the still empty
        // actual. Market types are recorded as GTC.
        Algo algo{next_algo_id_++, param("clientAlgoId"), type, param("symbol"), param("side"), param("quantity"), "NEW",
                  param("triggerPrice"), param("price"), limit ? param("timeInForce") : "GTC", ""};
        if (algo.client.empty()) algo.client = "simAlgo" + std::to_string(algo.id);
        return ok(algo_json(algos_.emplace(algo.id, algo).first->second, false));
    }

    Algo* find_algo() {
        const auto found = algos_.find(std::strtoull(param("algoId").c_str(), nullptr, 10));
        return found == algos_.end() ? nullptr : &found->second;
    }
    // Answers in every status, unlike the open list, so a caller can still learn which ordinary
    // order a triggered one became.
    net::HttpResponse query_algo() {
        const Algo* algo = find_algo();
        return algo ? ok(algo_json(*algo, true)) : error(-2013, "Order does not exist.");
    }
    // Only an order that has not triggered is the Algo Service's to cancel; it takes no market.
    net::HttpResponse cancel_algo() {
        if (auto refused = refused_parameters({"algoId", "clientAlgoId"}, {})) return *refused;
        Algo* algo = find_algo();
        // Once triggered, the order is cancelled through its ordinary order at the "order"
        // endpoint.
        if (algo == nullptr || algo->status != "NEW") return error(-2011, "Unknown order sent.");
        algo->status = "CANCELED";
        return ok(R"({"algoId":)" + std::to_string(algo->id) + R"(,"clientAlgoId":")" + algo->client +
                  R"(","code":"200","msg":"success"})");
    }
    // The Algo Service lists the orders that have not triggered.
    net::HttpResponse open_algo_orders() {
        // Uses the query form, so actualOrderId is present in each entry but empty, since only NEW
        // orders are listed.
        std::string list = "[";
        for (const auto& [id, algo] : algos_)
            if (algo.status == "NEW" && (param("symbol").empty() || algo.pair == param("symbol")))
                list += (list.size() > 1 ? "," : "") + algo_json(algo, true);
        return ok(list + "]");
    }

    bool futures_;
    std::map<std::string, std::string> params_;  // of the request in hand, decoded
    std::map<uint64_t, Ordinary> orders_;
    std::map<uint64_t, Algo> algos_;
    // The two counters start far apart, so a test that mixes up the two kinds of id finds no order
    // rather than a wrong one.
    uint64_t next_order_id_ = 8'886'774;
    uint64_t next_algo_id_ = 2'146'760;
};

// A transport to the desk alone.
class DeskTransport final : public net::HttpTransport {
public:
    // Keeps a reference, so the desk must outlive the transport, and the test can go on using the
    // same desk to trigger orders and read statuses.
    explicit DeskTransport(SimOrderDesk& desk) : desk_(desk) {}
    // Though const, this changes the desk: constness does not reach through a reference member.
    net::HttpResult execute(const net::HttpRequest& request) const override {
        // A path the desk does not serve becomes a plain 404 here, while a refused order keeps the
        // desk's own error reply.
        return desk_.answer(request).value_or(net::HttpResponse{{}, "not served", 404});
    }

private:
    SimOrderDesk& desk_;
};

}  // namespace tarvex::exchanges::binance::testing
