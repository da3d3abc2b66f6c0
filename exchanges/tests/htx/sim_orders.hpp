#pragma once
// The linear-swap account of a simulated HTX, held to what the venue documents of its V5
// interfaces: every request signed as the venue checks it (signature version 2 over the method,
// the host, the path and the sorted parameters, a GET's own included); orders placed with the
// venue's fields, filled against a mark price or resting, cancelled, queried and listed page by
// page with the venue's rows; the account's position mode, which decides the position side an
// order must name, and its positions, which a close may not exceed; the account's balance. The
// v1 trading paths answer 6023, as the venue answers them since it discontinued them, and the
// public market paths still answer. Texts the venue's pages do not give (the messages of 401,
// 1048 and of most 1067s) are the simulation's own.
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

#include "htx/fixture.hpp"
#include "support/query_text.hpp"
#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/reply_readers.hpp"

namespace tarvex::exchanges::htx::testing {

class SimSwapDesk {
public:
    explicit SimSwapDesk(PositionMode mode = PositionMode::OneWay) : hedge_(mode == PositionMode::Hedge) {}

    net::HttpResponse answer(const net::HttpRequest& request) {
        const size_t host_at = request.url.find("://") + 3;
        const size_t path_at = request.url.find('/', host_at);
        const size_t query_at = request.url.find('?');
        const std::string host = request.url.substr(host_at, path_at - host_at);
        const std::string path = request.url.substr(path_at, query_at - path_at);
        paths.push_back(path);
        // The discontinued interfaces, the contract list among them, refuse before anything else.
        if (path.starts_with("/linear-swap-api/"))
            return reply(R"({"status":"error","err_code":6023,"err_msg":"The new feature is temporarily unavailable.","ts":)" +
                         std::to_string(now_ms) + "}");
        if (path.starts_with("/linear-swap-ex/market/")) return market_data(path);
        const bool get = request.method == net::HttpMethod::Get;
        const std::string_view method = get ? "GET" : "POST";
        if (!signed_as_the_venue_signs(method, host, path, query_at == std::string::npos ? "" : request.url.substr(query_at + 1)))
            return net::HttpResponse{{}, R"({"code":401,"message":"Signature verification failed.","data":null,"ts":)" +
                                             std::to_string(now_ms) + "}",
                                     401};
        if (!get) {
            auto body = read_document(request.body.value_or(""));
            if (!body || body->kind() != model::BufferedValue::Kind::Object) return refusal(1067, "Illegal parameter body.");
            body_ = std::move(*body);
        }
        if (path == "/v5/trade/order") return get ? query() : place();
        if (path == "/v5/trade/cancel_order" && !get) return cancel();
        if (path == "/v5/trade/order/opens" && get) return open_orders();
        if (path == "/v5/account/balance" && get) return balance();
        return reply(R"({"code":404,"message":"Resources do not exist","data":null,"ts":)" + std::to_string(now_ms) + "}");
    }

    // The market trades `contracts` of a resting order at `price`.
    void fill(std::string_view order_id, int64_t contracts, std::string price) {
        Order& order = orders_.at(std::stoull(std::string(order_id)));
        trade(order, contracts, std::move(price));
    }
    std::string state_of(std::string_view order_id) const { return orders_.at(std::stoull(std::string(order_id))).state; }
    // The account's position in a contract: net in one-way mode; long or short in hedge mode.
    int64_t position(const std::string& contract, std::string_view side = "both") const {
        const auto found = positions_.find({contract, std::string(side)});
        return found == positions_.end() ? 0 : found->second;
    }
    // Whether a page of open orders starts at its `from` row rather than after it: the pages at
    // hand do not say, and the adapter must read both alike.
    bool pages_start_at_from = false;

    std::vector<std::string> paths;  // every path asked, in order
    uint64_t now_ms = 1'793'507'829'595;
    // The price the market trades at, of every contract.
    std::string mark = "1500";

private:
    struct Order {
        uint64_t id = 0;
        std::string client, contract, side, position_side, type, price, time_in_force;
        int64_t volume = 0, traded = 0;
        std::string average = "0";
        std::string state = "new";
        bool reduce_only = false;
        uint64_t created = 0, updated = 0;
        std::string cancel_reason;
    };

    static net::HttpResponse reply(std::string body) { return net::HttpResponse{{}, std::move(body), 200}; }
    net::HttpResponse refusal(int code, std::string_view message) const {
        return reply(R"({"code":)" + std::to_string(code) + R"(,"message":")" + std::string(message) + R"(","data":null,"ts":)" +
                     std::to_string(now_ms) + "}");
    }
    net::HttpResponse success(const std::string& data) const {
        return reply(R"({"code":200,"message":"Success","data":)" + data + R"(,"args":null,"ts":)" + std::to_string(now_ms) +
                     R"(,"unknownException":false})");
    }

    // The venue sorts what it received by name and signs it as the client must have: the four
    // signature parameters and the request's own, all but the signature itself.
    bool signed_as_the_venue_signs(std::string_view method, const std::string& host, const std::string& path, std::string query) {
        params_.clear();
        std::vector<std::pair<std::string, std::string>> items;
        std::string signature;
        for (std::string_view rest = query; !rest.empty();) {
            const std::string_view item = rest.substr(0, rest.find('&'));
            rest.remove_prefix(std::min(rest.size(), item.size() + 1));
            const size_t eq = item.find('=');
            const std::string name(item.substr(0, eq));
            const std::string value(eq == std::string_view::npos ? "" : item.substr(eq + 1));
            if (name == "Signature") signature = exchanges::testing::percent_decoded(value);
            else items.emplace_back(name, value);
        }
        std::ranges::stable_sort(items, {}, &std::pair<std::string, std::string>::first);
        std::string text;
        for (const auto& [name, value] : items) {
            text += (text.empty() ? "" : "&") + name + "=" + value;
            params_[exchanges::testing::percent_decoded(name)] = exchanges::testing::percent_decoded(value);
        }
        std::string lower_host = host;
        for (char& c : lower_host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string signing = std::string(method) + "\n" + lower_host + "\n" + path + "\n" + text;
        const bool keyed = param("AccessKeyId") == api_key && param("SignatureMethod") == "HmacSHA256" &&
                           param("SignatureVersion") == "2" && !param("Timestamp").empty();
        for (const char* signing_param : {"AccessKeyId", "SignatureMethod", "SignatureVersion", "Timestamp"}) params_.erase(signing_param);
        return keyed && signature == base64_encode(digest_bytes(hmac_sha256(api_secret, signing)));
    }

    std::string param(const std::string& name) const {
        const auto found = params_.find(name);
        return found == params_.end() ? std::string() : found->second;
    }
    const model::BufferedValue* member(std::string_view key) const { return find_member(body_, key); }
    std::string text_member(std::string_view key) const {
        const model::BufferedValue* value = member(key);
        return value != nullptr && value->kind() == model::BufferedValue::Kind::Text ? value->as_text() : std::string();
    }
    // A member the endpoint does not read, by name.
    std::optional<std::string> unread_member(const std::set<std::string_view>& read) const {
        for (const auto& [key, value] : body_.as_object())
            if (!read.contains(key)) return key;
        return std::nullopt;
    }

    std::string order_json(const Order& o, bool with_query_id) const {
        const std::string id = std::to_string(o.id);
        const std::string cancel_reason = o.cancel_reason.empty() ? "null" : "\"" + o.cancel_reason + "\"";
        return R"({"id":)" + (with_query_id ? "\"" + id + "\"" : std::string("null")) + R"(,"side":")" + o.side + R"(","type":")" +
               o.type + R"(","price":")" + o.price + R"(","volume":")" + std::to_string(o.volume) + R"(","state":")" + o.state +
               R"(","profit":null,"contract_code":")" + o.contract + R"(","position_side":")" + o.position_side +
               R"(","price_match":null,"order_id":")" + id + R"(","client_order_id":")" + o.client +
               R"(","margin_mode":"cross","lever_rate":1,"order_source":"api","reduce_only":)" + (o.reduce_only ? "true" : "false") +
               R"(,"time_in_force":")" + o.time_in_force + R"(","trade_avg_price":")" + o.average + R"(","trade_volume":")" +
               std::to_string(o.traded) + R"(","trade_turnover":"0","fee_currency":"USDT","fee":"0","price_protect":false,)" +
               R"("contract_type":"swap","created_time":")" + std::to_string(o.created) + R"(","updated_time":")" +
               std::to_string(o.updated) + R"(","cancel_reason":)" + cancel_reason +
               R"(,"self_match_prevent":"cancel_taker","cancel_volume":")" +
               std::to_string(o.state.ends_with("canceled") ? o.volume - o.traded : 0) + R"("})";
    }
    static bool open(const Order& o) { return o.state == "new" || o.state == "partially_filled"; }

    // The position a fill moves: in one-way mode the net one, a buy adding; in hedge mode the
    // order's side of the account, an opening order adding and a closing one taking away.
    void move_position(const Order& o, int64_t contracts) {
        const bool buy = o.side == "buy";
        if (!hedge_) {
            positions_[{o.contract, "both"}] += buy ? contracts : -contracts;
            return;
        }
        const bool opens = (o.position_side == "long") == buy;
        positions_[{o.contract, o.position_side}] += opens ? contracts : -contracts;
    }
    // The contracts a closing order may still close.
    int64_t closable(const Order& o) const {
        if (!hedge_) return o.side == "buy" ? std::max<int64_t>(0, -position(o.contract)) : std::max<int64_t>(0, position(o.contract));
        return position(o.contract, o.position_side);
    }
    bool closes(const Order& o) const { return hedge_ ? (o.position_side == "long") != (o.side == "buy") : o.reduce_only; }

    void trade(Order& o, int64_t contracts, std::string price) {
        o.traded += contracts;
        o.average = std::move(price);
        o.state = o.traded == o.volume ? "filled" : "partially_filled";
        o.updated = now_ms;
        move_position(o, contracts);
    }

    static std::optional<int64_t> integer_of(const model::BufferedValue* value) {
        if (value == nullptr) return std::nullopt;
        if (value->kind() == model::BufferedValue::Kind::Unsigned && value->as_unsigned() <= uint64_t{INT64_MAX})
            return static_cast<int64_t>(value->as_unsigned());
        return std::nullopt;
    }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // A price of whole units, as the simulated market trades.
    static std::optional<int64_t> whole_price(const std::string& text) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
        return value;
    }

    net::HttpResponse place() {
        if (auto unread = unread_member({"contract_code", "margin_mode", "position_side", "side", "type", "price", "volume",
                                         "reduce_only", "time_in_force", "client_order_id"}))
            return refusal(1067, "Illegal parameter " + *unread + ".");
        Order o;
        o.contract = text_member("contract_code");
        o.side = text_member("side");
        o.type = text_member("type");
        o.price = text_member("price");
        if (o.contract.find('-') == std::string::npos) return refusal(1067, "Illegal parameter contract_code.");
        if (text_member("margin_mode") != "cross") return refusal(1067, "Illegal parameter margin_mode.");
        if (o.side != "buy" && o.side != "sell") return refusal(1067, "Illegal parameter side.");
        if (o.type != "limit" && o.type != "market" && o.type != "post_only") return refusal(1067, "Illegal parameter type.");
        // A price for the limit kinds alone.
        const bool priced = o.type != "market";
        if (priced != (member("price") != nullptr) || (priced && !whole_price(o.price))) return refusal(1067, "Illegal parameter price.");
        if (!priced) o.price = "0";
        const std::optional<int64_t> volume = integer_of(member("volume"));
        if (!volume || *volume < 1) return refusal(1067, "Illegal parameter volume.");
        o.volume = *volume;
        const std::optional<int64_t> reduce_only = member("reduce_only") ? integer_of(member("reduce_only")) : 0;
        if (!reduce_only || *reduce_only > 1) return refusal(1067, "Illegal parameter reduce_only.");
        o.reduce_only = *reduce_only == 1;
        // The pages write the three texts upper case, their examples and replies lower case.
        o.time_in_force = member("time_in_force") ? lower(text_member("time_in_force")) : "gtc";
        if (o.time_in_force != "gtc" && o.time_in_force != "ioc" && o.time_in_force != "fok")
            return refusal(1067, "Illegal parameter time_in_force.");
        if (member("client_order_id")) {
            const std::optional<int64_t> client = integer_of(member("client_order_id"));
            if (!client || *client < 1) return refusal(1067, "Illegal parameter client_order_id.");
            o.client = std::to_string(*client);
        } else {
            o.client = std::to_string(next_client_id_++);
        }
        // One-way: "both" or none; hedge: "long" or "short", mandatory.
        o.position_side = member("position_side") ? text_member("position_side") : (hedge_ ? "" : "both");
        if (hedge_ ? (o.position_side != "long" && o.position_side != "short") : o.position_side != "both")
            return refusal(1067, "Illegal parameter position_side.");
        if (closes(o) && closable(o) < o.volume) return refusal(1048, "Insufficient close amount available.");

        o.id = next_order_id_;
        next_order_id_ += 1'000;
        o.created = o.updated = now_ms;
        // A market order, and a limit order at or through the mark, trades at the mark at once;
        // a post-only order that would trade is cancelled, and so is what an IOC or FOK order
        // leaves.
        const int64_t mark_price = *whole_price(mark);
        const bool crosses = !priced || (o.side == "buy" ? *whole_price(o.price) >= mark_price : *whole_price(o.price) <= mark_price);
        if (crosses && o.type == "post_only") {
            o.state = "canceled";
            o.cancel_reason = "Post-only order would take liquidity";
        } else if (crosses) {
            trade(o, o.volume, mark);
        } else if (o.time_in_force != "gtc") {
            o.state = "canceled";
            o.cancel_reason = "Unfilled IOC or FOK order";
        }
        orders_.emplace(o.id, o);
        return success(R"({"order_id":")" + std::to_string(o.id) + R"(","client_order_id":")" + o.client + R"("})");
    }

    // The order `order_id` or `client_order_id` names in `contract`; "order_id" wins.
    Order* find_order(const std::string& contract, const std::string& order_id, const std::string& client) {
        for (auto& [id, o] : orders_) {
            if (o.contract != contract) continue;
            if (!order_id.empty() ? std::to_string(id) == order_id : (!client.empty() && o.client == client)) return &o;
        }
        return nullptr;
    }

    net::HttpResponse query() {
        Order* o = find_order(param("contract_code"), param("order_id"), param("client_order_id"));
        if (o == nullptr) return refusal(1061, "The order does not exist.");
        // A done order no longer has a place in the paging: its "id" is null.
        return success(order_json(*o, open(*o)));
    }

    net::HttpResponse cancel() {
        if (auto unread = unread_member({"contract_code", "order_id", "client_order_id"}))
            return refusal(1067, "Illegal parameter " + *unread + ".");
        Order* o = find_order(text_member("contract_code"), text_member("order_id"), text_member("client_order_id"));
        if (o == nullptr || !open(*o)) return refusal(1061, "The order does not exist.");
        o->state = o->traded > 0 ? "partially_canceled" : "canceled";
        o->cancel_reason = "Limit order cancelation by the client";
        o->updated = now_ms;
        return success(R"({"order_id":")" + std::to_string(o->id) + R"(","client_order_id":")" + o->client + R"("})");
    }

    // "Pagination size defaults to 10, with a maximum limit of 100"; `from` a row's "id", 0 at
    // first; `direct` next (up the ids) or prev.
    net::HttpResponse open_orders() {
        uint64_t limit = 10;
        if (!param("limit").empty()) {
            const auto [end, error] = std::from_chars(param("limit").data(), param("limit").data() + param("limit").size(), limit);
            if (error != std::errc{} || limit < 1 || limit > 100) return refusal(1067, "Illegal parameter limit.");
        }
        const uint64_t from = param("from").empty() ? 0 : std::stoull(param("from"));
        const bool prev = param("direct") == "prev";
        std::vector<const Order*> rows;
        for (const auto& [id, o] : orders_) {
            if (!open(o) || (!param("contract_code").empty() && o.contract != param("contract_code"))) continue;
            const bool within = from == 0 || (prev ? id < from : id > from) || (pages_start_at_from && id == from);
            if (within) rows.push_back(&o);
        }
        if (prev) std::ranges::reverse(rows);
        if (rows.size() > limit) rows.resize(limit);
        std::string list = "[";
        for (const Order* o : rows) list += (list.size() > 1 ? "," : "") + order_json(*o, true);
        return success(list + "]");
    }

    net::HttpResponse balance() const {
        return reply(std::string(v5_balance_reply));
    }

    // The public market paths, which still answer; their rows in the linear swaps' shapes.
    net::HttpResponse market_data(const std::string& path) const {
        const std::string ts = std::to_string(now_ms);
        if (path.ends_with("/history/kline"))
            return reply(R"({"ch":"market.ETH-USDT.kline.1min","data":[{"id":1793507820,"open":1499,"close":1500,"low":1498,"high":1501,)"
                         R"("amount":2.5,"vol":2500,"trade_turnover":3750,"count":12}],"status":"ok","ts":)" + ts + "}");
        if (path.ends_with("/detail/merged"))
            return reply(R"({"ch":"market.ETH-USDT.detail.merged","status":"ok","tick":{"amount":"2.5","ask":[1501,3],"bid":[1499,2],)"
                         R"("close":")" + mark + R"(","count":12,"high":"1501","id":1793507829,"low":"1498","open":"1499",)"
                         R"("trade_turnover":"3750","ts":)" + ts + R"(,"vol":"2500"},"ts":)" + ts + "}");
        return reply(R"({"ch":"market.ETH-USDT.depth.step0","status":"ok","tick":{"asks":[[1501,3]],"bids":[[1499,2]],)"
                     R"("ch":"market.ETH-USDT.depth.step0","id":1793507829,"mrid":131599726,"ts":)" + ts + R"(,"version":1793507829},"ts":)" + ts + "}");
    }

    bool hedge_;
    std::map<std::string, std::string> params_;  // of the request in hand, decoded, the signature's own left out
    model::BufferedValue body_;
    std::map<uint64_t, Order> orders_;
    std::map<std::pair<std::string, std::string>, int64_t> positions_;  // (contract, "both", "long" or "short")
    uint64_t next_order_id_ = 1'566'430'900'657'094'661;
    uint64_t next_client_id_ = 577'024'280'439'101'322;
};

// A transport to the desk alone.
class SwapDeskTransport final : public net::HttpTransport {
public:
    explicit SwapDeskTransport(SimSwapDesk& desk) : desk_(desk) {}
    net::HttpResult execute(const net::HttpRequest& request) const override { return desk_.answer(request); }

private:
    SimSwapDesk& desk_;
};

}  // namespace tarvex::exchanges::htx::testing
