/*
 * A request enters through SimBitgetTransport, which hands it to SimBitget::answer. There the
 * signature is checked, the query and body are unpacked into params_ and body_, and the path picks
 * a handler that reads those two maps and answers from the stored orders. Both sets of paths work
 * on the same ordinary orders, so these outlive a change of account kind. Ordinary and strategy
 * orders draw their ids from one counter and are never erased, only given a new status. Since the
 * unpacked request is shared state without a lock, requests must come one at a time.
 */
#pragma once
// A simulated Bitget REST venue holding one account of either kind, held to what the venue
// documents: every request signed as the venue checks it; a unified account's key refused by
// every classic private path with HTTP 400 and 40085, a classic account's by every v3 path with
// 40084; a classic account trading on the version 2 paths, a unified one on the v3 paths with
// their parameter rules (a price on limit orders only, "posSide" in hedge mode only, "reduceOnly"
// yes or no, the client id's pattern, no classic members), its ordinary orders and its trigger
// strategy orders kept apart, open orders paged by cursor, and a one-way reduce-only order that
// replaces an earlier one answered with a null order id. The test moves the account between the
// kinds, triggers and fills orders.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bitget/fixture.hpp"
#include "bitget/unified_texts.hpp"
#include "support/query_text.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget::testing {

// What the account is: a classic one, a unified one, or one between the two that every signed
// path refuses as the other kind's.
enum class SimAccount : uint8_t { Classic, Unified, Switching };

// The public members are the test's side: it sets the account's switches, plays the market with
// trigger and fill, and reads the counters and lookups. Everything private serves answer, apart
// from the order storage, which both sides use.
class SimBitget {
public:
    // May be changed between requests; held orders stay as they are, and only the paths that are
    // accepted change.
    SimAccount account = SimAccount::Unified;
    bool hedge = false;              // the account's hold mode
    bool spot_triggers_taken = false;  // whether a spot trigger strategy order is taken

    // The answer to a signed request.
    net::HttpResponse answer(const net::HttpRequest& request) {
        // The search starts behind the "://" so that the scheme's own slashes are not taken for
        // the start of the path. The URL must have a path: without a slash after the host, substr
        // throws.
        const size_t path_at = request.url.find('/', request.url.find("://") + 3);
        const size_t query_at = request.url.find('?');
        // Without a query, query_at is npos and the count reaches past the end, which substr cuts
        // to the rest of the URL.
        const std::string path = request.url.substr(path_at, query_at - path_at);
        // The signature covers the target with its raw query, so the check takes the URL's text
        // from the path on, before anything is decoded.
        if (!signed_as_the_venue_signs(request, request.url.substr(path_at)))
            return error("40009", "sign signature error");
        // Both maps are renewed for each correctly signed request. Otherwise a GET would still see
        // the members of the POST before it.
        params_ = query_at == std::string::npos ? std::map<std::string, std::string>{}
                                                : exchanges::testing::query_params(request.url.substr(query_at + 1));
        body_.clear();
        if (request.body && !read_body(*request.body)) return error("40808", "Parameter verification exception");
        const bool v3 = path.starts_with("/api/v3/");
        // Counted after the signature and body checks but before the account's kind is looked at.
        // A request refused for the wrong kind is therefore recorded, while a badly signed one or
        // one with an unreadable body is not.
        ++requests[v3 ? "v3" : "v2"];
        paths.push_back((request.method == net::HttpMethod::Post ? "POST " : "GET ") + path);
        // Switching equals neither kind, so it fails this test for version 2 paths and the next
        // one for v3 paths.
        if (!v3 && account != SimAccount::Classic) return refusal(unified_mode_refusal);
        if (v3 && account != SimAccount::Unified) return refusal(classic_mode_refusal);
        return v3 ? unified(path) : classic(path);
    }

    // The market reaches a strategy order's trigger: it places its ordinary order, which rests.
    void trigger(const std::string& id) {
        // An unknown id throws out of at() rather than passing silently.
        Strategy& s = strategies_.at(id);
        // Leaving "pending" moves the strategy order from the unfilled list to the history list.
        s.status = "success";
        const bool limit = s.trigger_type == "limit";
        // The new order gets its own id and, as its client id is left empty, a generated one;
        // nothing in it points back to the strategy order. A limit order rests "live" at the
        // strategy's order price, while a market order carries no price and is "filled" at once.
        // It does not go through place, so no parameter rule or reduce-only replacement applies.
        place_ordinary(Ordinary{"", "", s.category, s.symbol, s.side, s.trigger_type, s.qty,
                                limit ? s.trigger_price_of_order : "", "gtc", s.pos_side, s.reduce, limit ? "live" : "filled"});
    }
    // An ordinary order fills whole.
    void fill(const std::string& id) { ordinaries_.at(id).status = "filled"; }

    std::map<std::string, size_t> requests;  // "v2" and "v3"
    std::vector<std::string> paths;          // method and path of every request, in order
    size_t pages = 0;                        // of open orders asked
    // Counts all orders ever taken, the filled and cancelled ones too, because nothing is erased.
    // A triggered strategy order counts twice: once itself and once as the ordinary order it
    // placed.
    size_t held_orders() const { return ordinaries_.size() + strategies_.size(); }
    // Ids come from one counter, so an id is in one map at most and the order of the two lookups
    // cannot matter. An id in neither map throws.
    std::string status_of(const std::string& id) const {
        if (const auto found = ordinaries_.find(id); found != ordinaries_.end()) return found->second.status;
        return strategies_.at(id).status;
    }
    // Ordinary orders only; a strategy order's id throws here.
    std::string client_of(const std::string& id) const { return ordinaries_.at(id).client; }
    // The order held under a client id.
    std::string id_of(const std::string& client) const {
        // Walks ordinary orders only, whatever their status, and yields the first match in id
        // order or an empty string. It also finds an order whose placement was answered with a
        // null id, since the client id is still in that answer.
        for (const auto& [id, o] : ordinaries_)
            if (o.client == client) return id;
        return {};
    }

private:
    // Filled by position in several places, and every field is a string, so swapping or inserting
    // a field compiles without complaint and puts values in the wrong place. The status is "live",
    // "filled" or "cancelled".
    struct Ordinary {
        std::string id, client, category, symbol, side, type, qty, price, time_in_force, pos_side, reduce, status;
    };
    // Here trigger_price is the level that sets the order off, trigger_by the price it is measured
    // on, trigger_type the kind of order then placed ("limit" or "market"), and
    // trigger_price_of_order that order's limit price. The status runs from "pending" to "success"
    // or "cancelled". It too is filled by position.
    struct Strategy {
        std::string id, client, category, symbol, side, qty, pos_side, reduce, trigger_price, trigger_by, trigger_type,
            trigger_price_of_order, status;
    };

    // The data goes in as it stands, so it must already be JSON text: an object, a list or null.
    static net::HttpResponse reply(std::string data) {
        return net::HttpResponse{{}, R"({"code":"00000","msg":"success","requestTime":1730186730084,"data":)" + data + "}", 200};
    }
    static net::HttpResponse error(std::string_view code, std::string_view msg) {
        return net::HttpResponse{
            {}, R"({"code":")" + std::string(code) + R"(","msg":")" + std::string(msg) + R"(","requestTime":1730186730084,"data":null})", 400};
    }
    static net::HttpResponse refusal(std::string_view text) { return net::HttpResponse{{}, std::string(text), 400}; }
    // Adds quotes but escapes nothing, so the value must not contain a quote or a backslash.
    static std::string text(std::string_view value) { return "\"" + std::string(value) + "\""; }

    // The key, the passphrase and the signature: Base64 of HMAC-SHA256 of the timestamp, the
    // method, the path with its query, and the body.
    static bool signed_as_the_venue_signs(const net::HttpRequest& request, std::string_view target) {
        std::map<std::string, std::string> headers;
        // Names are compared exactly, including their case. A header that was not sent reads as an
        // empty string below and so fails its comparison.
        for (const auto& [name, value] : request.headers) headers[name] = value;
        const std::string method = request.method == net::HttpMethod::Post ? "POST" : "GET";
        const std::string body = request.body.value_or("");
        // The parts are joined without separators. A GET of the v3 assets at timestamp
        // 1730186730084 signs "1730186730084GET/api/v3/account/assets", with nothing for the empty
        // body.
        const std::string prehash = headers["ACCESS-TIMESTAMP"] + method + std::string(target) + body;
        // The content type matters only when there is a body, so a GET may leave it out.
        const bool typed = body.empty() || headers["Content-Type"] == "application/json";
        return typed && headers["ACCESS-KEY"] == api_key && headers["ACCESS-PASSPHRASE"] == passphrase &&
               !headers["ACCESS-TIMESTAMP"].empty() &&
               headers["ACCESS-SIGN"] == base64_encode(digest_bytes(hmac_sha256(api_secret, prehash)));
    }

    // Every member of the body is a JSON text.
    bool read_body(std::string_view text) {
        auto body = parse_stream_message(text);
        if (!body || body->kind() != model::BufferedValue::Kind::Object) return false;
        for (const auto& [key, value] : body->as_object()) {
            // A bare number or boolean is refused: "qty":"1" passes, "qty":1 does not.
            if (value.kind() != model::BufferedValue::Kind::Text) return false;
            body_[key] = value.as_text();
        }
        return true;
    }
    // An absent parameter and an empty one read alike, and the handlers rely on this when they
    // test for empty().
    std::string param(const std::string& name) const {
        const auto found = params_.find(name);
        return found == params_.end() ? std::string() : found->second;
    }
    std::string member(const std::string& name) const {
        const auto found = body_.find(name);
        return found == body_.end() ? std::string() : found->second;
    }
    // Whether the body holds only members the path reads, and every one it requires.
    bool members_read(const std::set<std::string>& read, const std::set<std::string>& required) const {
        return std::ranges::all_of(body_, [&](const auto& m) { return read.contains(m.first); }) &&
               std::ranges::all_of(required, [&](const std::string& name) { return !member(name).empty(); });
    }
    // Takes plain decimals with at least one digit other than zero: "0.01" passes, while "0.00",
    // "-1" and "1e3" do not.
    static bool positive(const std::string& number) {
        return !number.empty() && number.find_first_not_of("0123456789.") == std::string::npos &&
               number.find_first_not_of("0.") != std::string::npos;
    }
    // From 1 to 32 characters, each a letter, a digit or one of . : / _ and -. The cast to
    // unsigned char is needed because isalnum is undefined for negative values.
    static bool client_id_matches(const std::string& id) {
        return !id.empty() && id.size() <= 32 && std::ranges::all_of(id, [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) || std::string_view(".:/_-").find(c) != std::string_view::npos;
               });
    }

    // ---- the classic account's version 2 paths -------------------------------------------------

    net::HttpResponse classic(const std::string& path) {
        // Tells futures from spot; most handlers below share their code and differ only in
        // category or in the shape of the reply.
        const bool mix = path.starts_with("/api/v2/mix/");
        // Both suffixes are needed, as "/place-plan-order" does not end in "/place-order". A plan
        // order is stored like any other, as a live ordinary order, and its trigger members are
        // accepted but not kept.
        if (path.ends_with("/place-order") || path.ends_with("/place-plan-order")) {
            if (!members_read({"symbol", "side", "orderType", "force", "size", "price", "clientOid", "stpMode", "productType",
                               "marginCoin", "marginMode", "tradeSide", "reduceOnly", "triggerPrice", "triggerType",
                               "executePrice", "planType"},
                              {"symbol", "side", "orderType", "size"}))
                return error("40808", "Parameter verification exception");
            // Market orders rest as "live" here too, unlike on the v3 path, until the test calls
            // fill.
            Ordinary o{"", member("clientOid"), mix ? "USDT-FUTURES" : "SPOT", member("symbol"), member("side"),
                       member("orderType"), member("size"), member("price"), member("force"), "", member("reduceOnly"), "live"};
            const std::string& id = place_ordinary(std::move(o));
            return reply(R"({"orderId":")" + id + R"(","clientOid":")" + ordinaries_.at(id).client + "\"}");
        }
        // Looks only at the order id; a body with just a client id finds nothing. An order that is
        // filled or already cancelled is answered like an unknown one.
        if (path.ends_with("/cancel-order")) {
            const auto found = ordinaries_.find(member("orderId"));
            if (found == ordinaries_.end() || found->second.status != "live") return error("43001", "The order does not exist");
            found->second.status = "cancelled";
            return reply(R"({"orderId":")" + found->first + R"(","clientOid":")" + found->second.client + "\"}");
        }
        if (path == "/api/v2/spot/trade/orderInfo" || path == "/api/v2/mix/order/detail") {
            const auto found = ordinaries_.find(param("orderId"));
            // An unknown order is an error for futures but a successful empty list for spot, so a
            // caller has to handle both forms.
            if (found == ordinaries_.end()) return mix ? error("43001", "The order does not exist") : reply("[]");
            return reply(mix ? classic_row(found->second) : "[" + classic_row(found->second) + "]");
        }
        if (path == "/api/v2/spot/trade/unfilled-orders" || path == "/api/v2/mix/order/orders-pending") {
            std::string rows;
            for (const auto& [id, o] : ordinaries_)
                if (o.status == "live" && (param("symbol").empty() || o.symbol == param("symbol")))
                    rows += (rows.empty() ? "" : ",") + classic_row(o);
            // Futures rows are wrapped in an object under "entrustedList", spot rows are a bare
            // list.
            return reply(mix ? R"({"entrustedList":[)" + rows + "]}" : "[" + rows + "]");
        }
        if (path == "/api/v2/spot/account/assets") return reply(std::string(spot_assets_data));
        if (path == "/api/v2/mix/account/accounts") return reply(std::string(mix_accounts_data));
        return error("40404", "Request URL NOT FOUND");
    }
    // The executed volume and average price stay "0" even for a filled order; only the status
    // shows the fill.
    static std::string classic_row(const Ordinary& o) {
        return R"({"symbol":")" + o.symbol + R"(","orderId":")" + o.id + R"(","clientOid":")" + o.client + R"(","size":")" +
               o.qty + R"(","orderType":")" + o.type + R"(","side":")" + o.side + R"(","status":")" + o.status +
               R"(","price":")" + o.price + R"(","baseVolume":"0","priceAvg":"0"})";
    }

    // ---- the unified account's v3 paths --------------------------------------------------------

    net::HttpResponse unified(const std::string& path) {
        if (path == "/api/v3/account/assets") return net::HttpResponse{{}, std::string(v3_assets_reply), 200};
        if (path == "/api/v3/trade/place-order") return place();
        if (path == "/api/v3/trade/place-strategy-order") return place_strategy();
        if (path == "/api/v3/trade/cancel-order") return cancel();
        if (path == "/api/v3/trade/cancel-strategy-order") return cancel_strategy();
        if (path == "/api/v3/trade/order-info") return order_info();
        if (path == "/api/v3/trade/unfilled-orders") return unfilled();
        if (path == "/api/v3/trade/unfilled-strategy-orders") return strategy_list(true);
        if (path == "/api/v3/trade/history-strategy-orders") return strategy_list(false);
        return error("40404", "Request URL NOT FOUND");
    }

    // The position members: futures only; "posSide" names the position in hedge mode and is
    // refused in one-way mode, where a close is "reduceOnly" "yes".
    bool position_members_read(bool futures) const {
        const std::string pos = member("posSide"), reduce = member("reduceOnly");
        if (!futures) return pos.empty() && reduce.empty();
        if (!reduce.empty() && reduce != "yes" && reduce != "no") return false;
        return hedge ? (pos == "long" || pos == "short") : pos.empty();
    }
    // The client id: the venue's pattern, and one order a client id.
    std::optional<net::HttpResponse> refused_client_id() const {
        const std::string client = member("clientOid");
        if (client.empty()) return std::nullopt;
        if (!client_id_matches(client)) return error("40808", "Parameter verification exception");
        const bool taken = std::ranges::any_of(ordinaries_, [&](const auto& o) { return o.second.client == client; }) ||
                           std::ranges::any_of(strategies_, [&](const auto& s) { return s.second.client == client; });
        if (taken) return error("25212", "Duplicate clientOid");
        return std::nullopt;
    }
    static std::string id_or_null(const std::string& id) { return id.empty() ? "null" : text(id); }

    net::HttpResponse place() {
        const std::string category = member("category"), type = member("orderType"), tif = member("timeInForce");
        const bool futures = category == "USDT-FUTURES";
        const bool limit = type == "limit";
        // The price test compares two booleans: a limit order without a price gives true != false
        // and is refused, as is a market order with one, which gives false != true. All of this
        // comes before any change to the stored orders, so a refused request leaves no trace in
        // them.
        if (!members_read({"category", "symbol", "side", "orderType", "qty", "price", "timeInForce", "posSide", "reduceOnly",
                           "clientOid"},
                          {"category", "symbol", "side", "orderType", "qty"}) ||
            (!futures && category != "SPOT") || (type != "limit" && type != "market") ||
            (member("side") != "buy" && member("side") != "sell") || !positive(member("qty")) ||
            (limit != !member("price").empty()) || (limit && !positive(member("price"))) ||
            (!tif.empty() && tif != "gtc" && tif != "ioc" && tif != "fok" && tif != "post_only") ||
            !position_members_read(futures))
            return error("40808", "Parameter verification exception");
        if (auto refused = refused_client_id()) return *refused;
        // A missing time in force becomes "gtc" and a missing "reduceOnly" becomes "no", so later
        // comparisons see definite values. A market order is filled on arrival.
        Ordinary o{"", member("clientOid"), category, member("symbol"), member("side"), type, member("qty"), member("price"),
                   tif.empty() ? "gtc" : tif, member("posSide"), member("reduceOnly") == "yes" ? "yes" : "no",
                   limit ? "live" : "filled"};
        // In one-way mode a reduce-only order replaces the market's earlier one, and is answered
        // without its order id.
        bool replaced = false;
        // Runs before the new order is stored, or the order would find itself live and cancel
        // itself. It also runs after the client id check, so that a duplicate cannot cancel
        // anything. Only symbol, reduce-only flag and live status are compared, not the side;
        // pending strategy orders are left alone.
        if (futures && !hedge && o.reduce == "yes") {
            for (auto& [id, earlier] : ordinaries_) {
                if (earlier.symbol != o.symbol || earlier.reduce != "yes" || earlier.status != "live") continue;
                earlier.status = "cancelled";
                replaced = true;
            }
        }
        const std::string& id = place_ordinary(std::move(o));
        return reply(R"({"clientOid":)" + text(ordinaries_.at(id).client) + R"(,"orderId":)" + id_or_null(replaced ? "" : id) + "}");
    }
    // Gives the order its id and, if it has none, a client id such as "sim1234567890". The
    // returned reference is to the map's key, which stays valid as further orders are inserted
    // because std::map does not move its nodes.
    const std::string& place_ordinary(Ordinary o) {
        o.id = std::to_string(next_id_++);
        if (o.client.empty()) o.client = "sim" + o.id;
        const std::string id = o.id;
        return ordinaries_.emplace(id, std::move(o)).first->first;
    }

    net::HttpResponse place_strategy() {
        const std::string category = member("category"), type = member("triggerOrderType"), by = member("triggerBy");
        const bool futures = category == "USDT-FUTURES";
        const bool limit = type == "limit";
        // The same rules as for an ordinary order, with "triggerOrderPrice" in the role of the
        // price: required for a limit order, refused for a market one. "triggerBy" may be left out
        // and then counts as "market".
        if (!members_read({"category", "symbol", "type", "side", "posSide", "qty", "triggerPrice", "triggerBy",
                           "triggerOrderType", "triggerOrderPrice", "reduceOnly", "clientOid"},
                          {"category", "symbol", "type", "side", "qty", "triggerPrice", "triggerOrderType"}) ||
            member("type") != "trigger" || (!futures && category != "SPOT") || (type != "limit" && type != "market") ||
            (member("side") != "buy" && member("side") != "sell") || !positive(member("qty")) ||
            !positive(member("triggerPrice")) || (!by.empty() && by != "market" && by != "mark") ||
            (limit != !member("triggerOrderPrice").empty()) || !position_members_read(futures))
            return error("40808", "Parameter verification exception");
        // Comes after the parameter check and gives the same answer, so a caller cannot tell this
        // refusal from a malformed order.
        if (!futures && !spot_triggers_taken) return error("40808", "Parameter verification exception");
        if (auto refused = refused_client_id()) return *refused;
        Strategy s{std::to_string(next_id_++), member("clientOid"), category, member("symbol"), member("side"), member("qty"),
                   member("posSide"), member("reduceOnly"), member("triggerPrice"), by.empty() ? "market" : by, type,
                   member("triggerOrderPrice"), "pending"};
        if (s.client.empty()) s.client = "sim" + s.id;
        // Built before s is moved into the map, since its strings may be empty afterwards.
        const std::string reply_text = R"({"clientOid":)" + text(s.client) + R"(,"orderId":)" + text(s.id) + "}";
        strategies_.emplace(s.id, std::move(s));
        return reply(reply_text);
    }

    // The order a body or query names by exactly one of its ids.
    template <class Orders>
    auto* named(Orders& orders, const std::string& order_id, const std::string& client) {
        decltype(&orders.begin()->second) found = nullptr;
        if (order_id.empty() == client.empty()) return found;
        for (auto& [id, o] : orders)
            if (order_id.empty() ? o.client == client : id == order_id) found = &o;
        return found;
    }

    net::HttpResponse cancel() {
        if (!members_read({"orderId", "clientOid"}, {})) return error("40808", "Parameter verification exception");
        Ordinary* o = named(ordinaries_, member("orderId"), member("clientOid"));
        if (o == nullptr || o->status != "live") return error("25204", "Order does not exist");
        o->status = "cancelled";
        return reply(R"({"clientOid":)" + text(o->client) + R"(,"orderId":)" + text(o->id) + "}");
    }
    net::HttpResponse cancel_strategy() {
        if (!members_read({"orderId", "clientOid"}, {})) return error("40808", "Parameter verification exception");
        Strategy* s = named(strategies_, member("orderId"), member("clientOid"));
        // Only a pending strategy order can be cancelled; once triggered, the order it placed has
        // to be cancelled by its own id through the ordinary path.
        if (s == nullptr || s->status != "pending") return error("25204", "Order does not exist");
        s->status = "cancelled";
        // Success carries null data, so the caller gets no ids back, unlike for an ordinary order.
        return reply("null");
    }
    net::HttpResponse order_info() {
        const Ordinary* o = named(ordinaries_, param("orderId"), param("clientOid"));
        if (o == nullptr) return error("25204", "Order does not exist");
        return reply(unified_row(*o));
    }
    // Live orders in the order of their ids, those after the cursor; the cursor given is the
    // page's last id.
    net::HttpResponse unfilled() {
        const std::string category = param("category");
        // Defaults to 100 and must lie between 1 and 100. Text that is not a number makes stoul
        // throw instead of giving an error reply.
        const size_t limit = param("limit").empty() ? 100 : std::stoul(param("limit"));
        if ((category != "SPOT" && category != "USDT-FUTURES") || limit == 0 || limit > 100)
            return error("40808", "Parameter verification exception");
        ++pages;
        std::string rows, cursor;
        size_t count = 0;
        // The map sorts ids as text, which agrees with the numeric cursor comparison below as long
        // as all ids have the same number of digits. The counter starts with ten digits, so this
        // holds up to 9999999999.
        for (const auto& [id, o] : ordinaries_) {
            if (o.status != "live" || o.category != category || (!param("symbol").empty() && o.symbol != param("symbol")))
                continue;
            if (!param("cursor").empty() && std::stoull(id) <= std::stoull(param("cursor"))) continue;
            // Stops at the first match beyond the limit, before the cursor moves to it. With live
            // orders ending in 890, 891 and 892 and a limit of 2, the first page holds 890 and 891
            // with the cursor at 891, the second holds 892 with the cursor at 892, and the third
            // is empty with an empty cursor.
            if (count++ == limit) break;
            rows += (rows.empty() ? "" : ",") + unified_row(o);
            cursor = id;
        }
        return reply(R"({"list":[)" + rows + R"(],"cursor":)" + text(cursor) + "}");
    }
    net::HttpResponse strategy_list(bool unfilled) {
        const std::string category = param("category");
        if ((category != "SPOT" && category != "USDT-FUTURES") || (!param("type").empty() && param("type") != "trigger"))
            return error("40808", "Parameter verification exception");
        std::string rows;
        // The flag picks the side: true lists the pending orders, false the triggered and
        // cancelled ones. The whole list comes in one reply, without a cursor.
        for (const auto& [id, s] : strategies_)
            if (s.category == category && (s.status == "pending") == unfilled) rows += (rows.empty() ? "" : ",") + strategy_row(s);
        return reply("[" + rows + "]");
    }

    static std::string unified_row(const Ordinary& o) {
        const bool filled = o.status == "filled";
        // A spot market buy gives its quantity as the amount to spend. Placed with "5", its row
        // shows "qty" "0", "amount" "5" and a fixed executed quantity of "0.0372"; any other
        // filled order shows its own quantity as executed.
        const bool spot_market_buy = o.category == "SPOT" && o.type == "market" && o.side == "buy";
        const std::string base = spot_market_buy ? "0" : o.qty;
        const std::string done = !filled ? "0" : spot_market_buy ? "0.0372" : o.qty;
        return R"({"orderId":)" + text(o.id) + R"(,"clientOid":)" + text(o.client) + R"(,"category":)" + text(o.category) +
               R"(,"symbol":)" + text(o.symbol) + R"(,"orderType":)" + text(o.type) + R"(,"side":)" + text(o.side) +
               R"(,"price":)" + text(o.price.empty() ? "0" : o.price) + R"(,"qty":)" + text(base) + R"(,"amount":)" +
               text(spot_market_buy ? o.qty : "0") + R"(,"cumExecQty":)" + text(done) + R"(,"cumExecValue":"0","avgPrice":)" +
               text(filled ? "100.5" : "0") + R"(,"timeInForce":)" + text(o.time_in_force) + R"(,"orderStatus":)" +
               text(o.status) + R"(,"posSide":)" + text(o.pos_side) + R"(,"holdMode":)" +
               text(o.category == "SPOT" ? "" : "one_way_mode") + R"(,"reduceOnly":)" + text(o.reduce == "yes" ? "YES" : "NO") +
               R"(,"feeDetail":[{"feeCoin":null,"fee":null}],"createdTime":"1730186725663","updatedTime":"1730186725691"})";
    }
    static std::string strategy_row(const Strategy& s) {
        return R"({"orderId":)" + text(s.id) + R"(,"clientOid":)" + text(s.client) + R"(,"category":)" + text(s.category) +
               R"(,"symbol":)" + text(s.symbol) + R"(,"qty":)" + text(s.qty) + R"(,"side":)" + text(s.side) +
               R"(,"posSide":)" + text(s.pos_side) + R"(,"status":)" + text(s.status) + R"(,"triggerBy":)" +
               text(s.trigger_by) + R"(,"triggerPrice":)" + text(s.trigger_price) + R"(,"triggerOrderType":)" +
               text(s.trigger_type) + R"(,"triggerOrderPrice":)" + text(s.trigger_price_of_order) +
               R"(,"marginMode":"crossed","createdTime":"1730186725663","updatedTime":"1730186725691"})";
    }

    std::map<std::string, std::string> params_;  // of the request in hand, decoded
    std::map<std::string, std::string> body_;    // its body's members
    std::map<std::string, Ordinary> ordinaries_;
    std::map<std::string, Strategy> strategies_;
    // Shared by ordinary and strategy orders, which keeps an id unique across both maps.
    uint64_t next_id_ = 1'234'567'890;
};

// A transport to the simulated venue alone.
class SimBitgetTransport final : public net::HttpTransport {
public:
    explicit SimBitgetTransport(SimBitget& venue) : venue_(venue) {}
    // A const method that still changes the venue: constness does not reach through the reference
    // member.
    net::HttpResult execute(const net::HttpRequest& request) const override { return venue_.answer(request); }

private:
    // Not owned; the venue must outlive the transport, and the test can go on changing it between
    // requests.
    SimBitget& venue_;
};

}  // namespace tarvex::exchanges::bitget::testing
