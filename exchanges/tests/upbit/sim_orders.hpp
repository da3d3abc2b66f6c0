#pragma once
// The REST trading desk of a simulated Upbit, held to what the venue documents. A POST carries a
// JSON object of texts under "Content-Type: application/json; charset=utf-8", and a form body is
// refused; a GET's or a DELETE's query is percent-encoded but for the brackets of array keys,
// and a DELETE with a body is refused with 400 QUERY_PARAMETER_NOT_SUPPORTED. Every token is
// checked as the venue checks it: its HS512 signature, its access key, a nonce never seen before,
// and its query_hash, the SHA-512 of the parameters as name=value joined by "&" before any
// encoding, in the order they stand (the body's members, or the query decoded). Open orders are
// served at /v1/orders/open, at most 100 an answer, page by page, newest first, while the ended
// order list at /v1/orders answers nothing any more.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/json_writer.hpp"
#include "upbit/fixture.hpp"

namespace tarvex::exchanges::upbit::testing {

using net::testing::ReceivedRequest;
using net::testing::ScriptedReply;

class SimOrderDesk {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The answer to one request, as the venue gives it.
    ScriptedReply answer(const ReceivedRequest& request) {
        std::lock_guard lock(mutex_);
        ScriptedReply reply = serve(request);
        if (reply.status >= 400) refusals_.push_back(request.method + " " + request.target + ": " + reply.body);
        return reply;
    }

    // An order the account placed elsewhere (on the venue's own pages), resting in `state`.
    std::string rest_order(std::string market, std::string side, std::string state = "wait") {
        std::lock_guard lock(mutex_);
        return add({std::move(market), std::move(side), "limit", "1", "100", std::move(state), "", "", 0});
    }
    // The venue fills an order whole.
    void fill(const std::string& uuid) {
        std::lock_guard lock(mutex_);
        orders_.at(uuid).state = "done";
    }

    std::string state_of(const std::string& uuid) const {
        std::lock_guard lock(mutex_);
        return orders_.at(uuid).state;
    }
    std::string identifier_of(const std::string& uuid) const {
        std::lock_guard lock(mutex_);
        return orders_.at(uuid).identifier;
    }
    // Every refusal given, as "METHOD target: body".
    std::vector<std::string> refusals() const {
        std::lock_guard lock(mutex_);
        return refusals_;
    }

    // The query of a target decoded into its pairs, in their order; none when a byte stands
    // unencoded that the venue's encoding would have encoded (the brackets of an array key
    // excepted), or a "%" is not followed by two hexadecimal digits.
    static std::optional<Pairs> decoded_query(std::string_view query) {
        Pairs pairs;
        while (!query.empty()) {
            const std::string_view piece = query.substr(0, query.find('&'));
            query.remove_prefix(std::min(query.size(), piece.size() + 1));
            const size_t eq = piece.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            std::string_view name = piece.substr(0, eq);
            const bool array_key = name.ends_with("[]");
            if (array_key) name.remove_suffix(2);
            auto key = decoded(name);
            auto value = decoded(piece.substr(eq + 1));
            if (!key || !value) return std::nullopt;
            if (array_key) key->append("[]");
            pairs.emplace_back(std::move(*key), std::move(*value));
        }
        return pairs;
    }

private:
    struct SimOrder {
        std::string market, side, ord_type, volume, price, state, identifier;
        std::string uuid;
        uint64_t sequence = 0;
    };

    static ScriptedReply error(uint16_t status, std::string_view name, std::string_view message) {
        return ScriptedReply{}.with_status(status, "Refused").with_body(R"({"error":{"name":")" + std::string(name) +
                                                                          R"(","message":")" + std::string(message) + "\"}}");
    }
    static ScriptedReply ok(std::string body, uint16_t status = 200) {
        return ScriptedReply{}.with_status(status).with_header("Content-Type", "application/json; charset=utf-8").with_body(
            std::move(body));
    }

    static std::optional<std::string> decoded(std::string_view text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '%') {
                unsigned byte = 0;
                if (i + 2 >= text.size()) return std::nullopt;
                if (std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16).ptr != text.data() + i + 3)
                    return std::nullopt;
                out += static_cast<char>(byte);
                i += 2;
            } else if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                return std::nullopt;
            }
        }
        return out;
    }

    // The members of a JSON object of texts, in the body's order; none for any other body.
    static std::optional<Pairs> body_members(std::string_view body) {
        // In the body's order, which a document read by key would lose.
        auto document = parse_stream_message(body);
        if (!document || document->kind() != model::BufferedValue::Kind::Object) return std::nullopt;
        Pairs pairs;
        for (const auto& [key, value] : document->as_object()) {
            if (value.kind() != model::BufferedValue::Kind::Text) return std::nullopt;
            pairs.emplace_back(key, value.as_text());
        }
        return pairs;
    }

    static std::string hashed_text(const Pairs& pairs) {
        std::string text;
        for (const auto& [name, value] : pairs) text += (text.empty() ? "" : "&") + name + "=" + value;
        return text;
    }

    static std::optional<std::string> header_of(const ReceivedRequest& request, std::string_view name) {
        const std::vector<std::string> values = request.values_of(name);
        if (values.size() != 1) return std::nullopt;
        return values.front();
    }

    // The token's signature, key, nonce and hash, as the venue checks them; none when it holds.
    std::optional<ScriptedReply> refused_token(const ReceivedRequest& request, const Pairs& pairs) {
        const std::optional<std::string> authorization = header_of(request, "Authorization");
        if (!authorization || !authorization->starts_with("Bearer ")) return error(401, "jwt_verification", "no token");
        const std::string_view token = std::string_view(*authorization).substr(7);
        const size_t signed_end = token.rfind('.');
        if (signed_end == std::string_view::npos) return error(401, "jwt_verification", "not a token");
        const std::string_view signing_input = token.substr(0, signed_end);
        if (token.substr(signed_end + 1) != base64url_encode(digest_bytes(hmac_sha512(api_secret, signing_input))) ||
            !signing_input.starts_with(base64url_encode(R"({"alg":"HS512","typ":"JWT"})") + "."))
            return error(401, "jwt_verification", "signature");
        const auto claims = token_claims(*authorization);
        if (!claims) return error(401, "jwt_verification", "claims");
        const auto text_of = [&](std::string_view key) -> std::optional<std::string> {
            const model::BufferedValue* member = find_member(*claims, key);
            if (member == nullptr || member->kind() != model::BufferedValue::Kind::Text) return std::nullopt;
            return member->as_text();
        };
        if (text_of("access_key") != api_key) return error(401, "invalid_access_key", "key");
        const std::optional<std::string> nonce = text_of("nonce");
        if (!nonce || !nonces_.insert(*nonce).second) return error(401, "nonce_used", "nonce");
        const std::optional<std::string> hash = text_of("query_hash");
        if (pairs.empty()) {
            if (hash) return error(401, "invalid_query_payload", "a hash without parameters");
        } else if (hash != hex_encode(digest_bytes(sha512(hashed_text(pairs)))) || text_of("query_hash_alg") != "SHA512") {
            return error(401, "invalid_query_payload", "query_hash");
        }
        return std::nullopt;
    }

    ScriptedReply serve(const ReceivedRequest& request) {
        const std::string_view path = exchanges::testing::target_path(request.target);
        const std::string_view query = exchanges::testing::target_query(request.target);
        Pairs pairs;
        if (request.method == "POST") {
            if (!query.empty()) return error(400, "invalid_parameter", "a POST's parameters go in its body");
            if (header_of(request, "Content-Type") != "application/json; charset=utf-8")
                return error(400, "invalid_parameter", "form bodies are not supported");
            auto members = body_members(request.body);
            if (!members) return error(400, "invalid_parameter", "the body is no JSON object of texts");
            pairs = std::move(*members);
        } else {
            if (!request.body.empty()) return error(400, "QUERY_PARAMETER_NOT_SUPPORTED", "a body is not read here");
            auto decoded_pairs = decoded_query(query);
            if (!decoded_pairs) return error(400, "invalid_query_format", "the query is not encoded");
            pairs = std::move(*decoded_pairs);
        }
        if (auto refused = refused_token(request, pairs)) return *refused;
        params_.clear();
        for (const auto& [name, value] : pairs) params_.emplace(name, value);

        if (request.method == "POST" && path == "/v1/orders") return place(pairs);
        if (request.method == "GET" && path == "/v1/order") return query_order();
        if (request.method == "DELETE" && path == "/v1/order") return cancel();
        if (request.method == "GET" && path == "/v1/orders/open") return open_orders();
        if (request.method == "GET" && path == "/v1/accounts")
            return ok(R"([{"currency":"KRW","balance":"1000000.0","locked":"0.0","avg_buy_price":"0","avg_buy_price_modified":false,"unit_currency":"KRW"}])");
        return ScriptedReply{}.with_status(404, "Not Found").with_body("Not Found");
    }

    std::optional<std::string> param(const std::string& name) const {
        const auto [first, last] = params_.equal_range(name);
        if (first == last || std::next(first) != last) return std::nullopt;
        return first->second;
    }
    // Refused when a parameter is not one the endpoint reads.
    std::optional<ScriptedReply> unread(std::initializer_list<std::string_view> read) const {
        for (const auto& [name, value] : params_)
            if (std::ranges::find(read, name) == read.end()) return error(400, "invalid_parameter", name);
        return std::nullopt;
    }

    ScriptedReply place(const Pairs& pairs) {
        if (auto refused = unread({"market", "side", "ord_type", "volume", "price", "time_in_force", "identifier"})) return *refused;
        std::set<std::string_view> names;
        for (const auto& [name, value] : pairs)
            if (!names.insert(name).second) return error(400, "invalid_parameter", "a member repeats");
        const auto market = param("market"), side = param("side"), type = param("ord_type");
        const auto volume = param("volume"), price = param("price"), identifier = param("identifier");
        if (!market || !market->starts_with("KRW-")) return error(404, "invalid_market", "market");
        if (side != "bid" && side != "ask") return error(400, "invalid_side", "side");
        // A limit order names its volume and price, a market buy ("price") the total to spend
        // alone, a market sell ("market") its volume.
        bool shaped = false;
        if (type == "limit") shaped = volume && price;
        else if (type == "price") shaped = side == "bid" && price && !volume;
        else if (type == "market") shaped = side == "ask" && volume;
        if (!shaped) return error(400, "invalid_ord_type", "ord_type");
        if (identifier && !identifier->empty())
            for (const auto& [uuid, order] : orders_)
                if (order.identifier == *identifier) return error(400, "identifier_already_used", "identifier");
        const std::string uuid =
            add({*market, *side, *type, volume.value_or(""), price.value_or(""), "wait", identifier.value_or(""), "", 0});
        return ok(order_text(orders_.at(uuid)), 201);
    }

    ScriptedReply query_order() {
        if (auto refused = unread({"uuid", "identifier"})) return *refused;
        const auto found = orders_.find(param("uuid").value_or(""));
        if (found == orders_.end()) return error(404, "order_not_found", "no such order");
        return ok(order_text(found->second));
    }

    ScriptedReply cancel() {
        if (auto refused = unread({"uuid", "identifier"})) return *refused;
        const auto found = orders_.find(param("uuid").value_or(""));
        if (found == orders_.end()) return error(404, "order_not_found", "no such order");
        if (found->second.state != "wait" && found->second.state != "watch")
            return error(400, "order_not_found", "the order is not open");
        found->second.state = "cancel";
        return ok(order_text(found->second));
    }

    ScriptedReply open_orders() {
        if (auto refused = unread({"market", "state", "states[]", "page", "limit", "order_by"})) return *refused;
        std::set<std::string> states;
        const auto [first, last] = params_.equal_range("states[]");
        for (auto it = first; it != last; ++it) states.insert(it->second);
        if (params_.contains("state") && !states.empty()) return error(400, "invalid_parameter", "state and states[]");
        if (states.empty()) states.insert(param("state").value_or("wait"));
        for (const std::string& state : states)
            if (state != "wait" && state != "watch") return error(400, "invalid_parameter", "state");
        const auto number = [&](const std::string& name, uint64_t fallback) -> std::optional<uint64_t> {
            if (!params_.contains(name)) return fallback;
            const std::optional<std::string> text = param(name);
            uint64_t n = 0;
            if (!text || std::from_chars(text->data(), text->data() + text->size(), n).ptr != text->data() + text->size())
                return std::nullopt;
            return n;
        };
        const auto page = number("page", 1), limit = number("limit", 100);
        if (!page || *page == 0 || !limit || *limit == 0 || *limit > 100) return error(400, "invalid_parameter", "page or limit");
        const std::optional<std::string> market = params_.contains("market") ? param("market") : std::optional<std::string>("");
        if (!market) return error(400, "invalid_parameter", "market");
        std::vector<const SimOrder*> open;
        for (const auto& [uuid, order] : orders_)
            if (states.contains(order.state) && (market->empty() || order.market == *market)) open.push_back(&order);
        std::ranges::sort(open, [](const SimOrder* a, const SimOrder* b) { return a->sequence > b->sequence; });
        std::string rows = "[";
        for (uint64_t i = (*page - 1) * *limit; i < std::min<uint64_t>(open.size(), *page * *limit); ++i)
            rows += (rows.size() > 1 ? "," : "") + order_text(*open[i]);
        return ok(rows + "]");
    }

    std::string add(SimOrder order) {
        order.sequence = ++sequence_;
        // The venue's uuids: the form of "cdd92199-2897-4e14-9448-f923320408ad".
        char tail[13];
        const auto written = std::to_chars(tail, tail + sizeof tail, order.sequence, 16);
        order.uuid = "cdd92199-2897-4e14-9448-" + std::string(12 - (written.ptr - tail), '0') + std::string(tail, written.ptr);
        const std::string uuid = order.uuid;
        orders_.emplace(uuid, std::move(order));
        return uuid;
    }

    // An order as the venue writes it, in the members and order of its answer to a new order.
    static std::string order_text(const SimOrder& o) {
        std::string text = R"({"market":")" + o.market + R"(","uuid":")" + o.uuid + R"(","side":")" + o.side +
                           R"(","ord_type":")" + o.ord_type + "\"";
        if (!o.price.empty()) text += R"(,"price":")" + o.price + "\"";
        text += R"(,"state":")" + o.state + R"(","created_at":"2025-07-04T15:00:00+09:00")";
        if (!o.volume.empty()) text += R"(,"volume":")" + o.volume + R"(","remaining_volume":")" + o.volume + "\"";
        text += R"(,"reserved_fee":"0.0","remaining_fee":"0.0","paid_fee":"0.0","locked":"0.0","executed_volume":")" +
                std::string(o.state == "done" ? o.volume : "0.0") +
                R"(","prevented_volume":"0","prevented_locked":"0","trades_count":0)";
        if (!o.identifier.empty()) {
            text += R"(,"identifier":)";
            model::append_json_string(text, o.identifier);
        }
        return text + "}";
    }

    mutable std::mutex mutex_;
    std::map<std::string, SimOrder> orders_;
    std::multimap<std::string, std::string> params_;  // of the request being served
    std::set<std::string> nonces_;
    std::vector<std::string> refusals_;
    uint64_t sequence_ = 0;
};

}  // namespace tarvex::exchanges::upbit::testing
