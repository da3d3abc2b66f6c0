// The public stream's subscriptions and polling, each of its connections opened with a fresh
// bullet-public token and kept alive with the pings the token's server asks for, the venue's
// answers to its requests, the book resynchronisation of its level2 changes, and the private
// stream's opening from a bullet-private token.
#include <openssl/crypto.h>

#include <algorithm>

#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::BufferedValue;
using model::Presence;
namespace fields = model::fields;

constexpr std::string_view private_template =
    R"({"id":"{}","type":"subscribe","topic":"{}","privateChannel":true,"response":true})";

std::string_view futures_topic(std::string_view spot_topic) {
    if (spot_topic == "/market/match") return "/contractMarket/execution";
    if (spot_topic == "/market/level2") return "/contractMarket/level2";
    return "/contractMarket/ticker";
}

struct BulletToken {
    std::string token;
    std::vector<BulletServer> servers;
};

constexpr model::FieldSpec<BulletServer> server_fields[] = {
    {"endpoint", Presence::Required, fields::text_text<&BulletServer::endpoint>, fields::text<&BulletServer::endpoint>},
    {"pingInterval", Presence::Defaulted, fields::text_u64<&BulletServer::ping_interval_ms>,
     fields::u64<&BulletServer::ping_interval_ms>},
    {"pingTimeout", Presence::Defaulted, fields::text_u64<&BulletServer::ping_timeout_ms>,
     fields::u64<&BulletServer::ping_timeout_ms>},
};
constexpr model::RecordSpec<BulletServer> bullet_server{"struct BulletServer", "struct BulletServer with 3 elements",
                                                        server_fields};

model::JsonResult<void> buffered_servers(BufferedValue&& value, BulletToken& token) {
    return model::assign(token.servers, read_bullet_servers(std::move(value)));
}
model::JsonResult<void> text_servers(model::TextReader& in, BulletToken& token) {
    return model::assign(token.servers, model::read_list<BulletServer>(in, [](model::TextReader& server) {
                             return model::read_record(server, bullet_server);
                         }));
}

constexpr model::FieldSpec<BulletToken> token_fields[] = {
    {"token", Presence::Required, fields::text_text<&BulletToken::token>, fields::text<&BulletToken::token>},
    {"instanceServers", Presence::Defaulted, text_servers, buffered_servers},
};
constexpr model::RecordSpec<BulletToken> bullet_token{"struct BulletToken", "struct BulletToken with 2 elements",
                                                      token_fields};

// The URL of a bullet server's connection: its endpoint with the token and the connectId as query
// values.
std::string bullet_url(std::string_view endpoint, std::string_view token, uint64_t connect_id) {
    std::string url;
    url.reserve(endpoint.size() + token.size() * 3 + 40);
    url.append(endpoint).append(endpoint.find('?') == std::string_view::npos ? "?token=" : "&token=");
    append_percent_encoded(url, token);
    return url.append("&connectId=").append(std::to_string(connect_id));
}

}  // namespace

model::JsonResult<std::vector<BulletServer>> read_bullet_servers(BufferedValue&& value) {
    return read_value_records(std::move(value), bullet_server);
}

StreamTargetSource kucoin_public_target(net::HttpTransport* transport, std::string rest_base, WallClock clock) {
    // The connectIds of one adapter rise with every connection, even within one millisecond.
    return [transport, url = std::move(rest_base) + "/api/v1/bullet-public", clock = std::move(clock),
            last_id = uint64_t{0}]() mutable -> std::expected<StreamTarget, model::ExchangeError> {
        if (transport == nullptr) return std::unexpected(model::ExchangeError::not_connected());
        net::HttpRequest request(net::HttpMethod::Post, url);
        // Asked inside a poll or a subscription: one attempt, within what a poll can wait for; a
        // failure is a failed connection, which supervision tries again as the back-off allows.
        prepare_poll_snapshot(request);
        net::HttpResult reply = transport->execute(request);
        auto data = kucoin_reply_data(reply);
        if (reply) OPENSSL_cleanse(reply->body.data(), reply->body.size());  // it holds the token
        if (!data) return std::unexpected(std::move(data.error()));
        auto bullet = read_value_record(std::move(*data), bullet_token);
        // The reader's text may quote what it could not read, which may be the token itself.
        if (!bullet) return std::unexpected(model::ExchangeError::deserialization("bullet-public reply does not read"));
        const SecretString token(bullet->token);
        OPENSSL_cleanse(bullet->token.data(), bullet->token.size());
        if (bullet->servers.empty())
            return std::unexpected(model::ExchangeError::not_found("bullet-public returned no instance server"));
        const BulletServer& server = bullet->servers.front();
        last_id = std::max(clock(), last_id + 1);
        StreamTarget target{bullet_url(server.endpoint, token.view(), last_id), std::nullopt, std::nullopt};
        // A figure the reply leaves out (or gives as 0) is the venue's usual one.
        if (server.ping_interval_ms != 0) target.keep_alive_ms = server.ping_interval_ms;
        if (server.ping_timeout_ms != 0) target.answer_ms = server.ping_timeout_ms;
        return target;
    };
}

std::string kucoin_ping(uint64_t now_ms) { return R"({"id":")" + std::to_string(now_ms) + R"(","type":"ping"})"; }

std::string kucoin_stream_request(StreamOp op, std::span<const StreamChannel> channels, uint64_t now_ms) {
    // One topic with every market of the request after its colon.
    std::string head = fill_stream_template(R"({"id":"{}","type":"{}","topic":"{}:)",
                                            {std::to_string(now_ms), op == StreamOp::Subscribe ? "subscribe" : "unsubscribe",
                                             channels.front().group});
    return join_stream_parts(head, channels, ",", R"(","response":true})", PartForm::Content);
}

std::expected<void, model::ExchangeError> KucoinAdapter::subscribe_public(const model::Symbol& symbol,
                                                                   std::string_view spot_topic) {
    if (auto routed = route_check(); !routed) return routed;
    const std::string_view topic = futures() ? futures_topic(spot_topic) : spot_topic;
    std::string venue_text = futures() ? kucoin_futures_market(symbol) : kucoin_spot_market(symbol);
    auto sent = public_stream_.subscribe(setup_.connector.get(), StreamChannel{std::string(topic), venue_text, symbol});
    if (!sent) return sent;
    venue_symbols_.add(std::move(venue_text), symbol);
    return {};
}

void KucoinAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    books_.forget(symbol);
}

std::expected<void, model::ExchangeError> KucoinAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "/market/match");
}

std::expected<void, model::ExchangeError> KucoinAdapter::subscribe_order_book(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, "/market/level2");
    // The topic sends changes only: the first of them brings a snapshot along.
    if (sent) books_.subscribed(symbol);
    return sent;
}

std::expected<void, model::ExchangeError> KucoinAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "/market/ticker");
}

void KucoinAdapter::take(const std::string& text, std::vector<model::Event>& events, bool public_text) {
    const SymbolMap& symbols = venue_symbols_.lookup();
    std::optional<model::Event> event = kucoin_scan_hot_message(text, symbols);
    if (!event) {
        auto decoded = kucoin_decode_message(text, symbols, derivatives_watch_);
        if (!decoded) {
            // A public text may have been a level2 change the book then missed, as a gap would:
            // its market's book (every book, where its topic does not read) waits for a fresh
            // snapshot. The private stream carries no book.
            if (public_text) books_.refused(kucoin_refused_book(text, symbols));
            return;
        }
        if (!*decoded) {
            if (public_text) (void)public_stream_.take_answer(kucoin_stream_answer(text));
            return;
        }
        event = std::move(**decoded);
    }
    if (auto* delta = std::get_if<model::BookDelta>(&event->value)) {
        books_.deliver(
            std::move(*delta), std::nullopt, public_stream_.generation(),
            [this](const model::Symbol& market) { return book_snapshot(market, true); }, events);
    } else {
        events.push_back(std::move(*event));
    }
}

std::vector<model::Event> KucoinAdapter::poll_events() {
    std::vector<model::Event> events;
    books_.begin_poll();
    public_stream_.drain([&](const std::string& text) { take(text, events, true); });
    // A book a fault left out of step is fetched afresh at once, whether or not its market moves.
    books_.resync_due(
        public_stream_.generation(), [this](const model::Symbol& market) { return book_snapshot(market, true); }, events);
    while (private_ws_) {
        net::WsReceived item = private_ws_->recv();
        if (!item || !item->has_value()) break;
        take(**item, events, false);
    }
    restart_private(events);
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void KucoinAdapter::restart_private(std::vector<model::Event>& events) {
    if (!private_stream_active_ || !private_ws_ || private_ws_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    private_ws_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (open_private()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> KucoinAdapter::open_private() {
    if (auto routed = route_check(); !routed) return routed;
    auto data = kucoin_signed_request(*this, net::HttpMethod::Post, "/api/v1/bullet-private", "", "");
    if (!data) return std::unexpected(std::move(data.error()));
    auto bullet = data_as(read_value_record(std::move(*data), bullet_token));
    if (!bullet) return std::unexpected(std::move(bullet.error()));
    if (bullet->servers.empty())
        return std::unexpected(model::ExchangeError::not_found("bullet-private returned no instance server"));

    const uint64_t id = setup_.clock();
    // The token is the venue's text: one query value, whatever it holds.
    const std::string url = bullet->servers.front().endpoint + "?token=" + percent_encode(bullet->token) +
                            "&connectId=" + std::to_string(id);
    const std::string_view orders = futures() ? "/contractMarket/tradeOrders" : "/spotMarket/tradeOrders";
    const std::string_view balances = futures() ? "/contractAccount/wallet" : "/account/balance";
    const std::string messages[] = {fill_stream_template(private_template, {std::to_string(id), orders}),
                                    fill_stream_template(private_template, {std::to_string(id + 1), balances})};

    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(url);
    if (!connection) return std::unexpected(std::move(connection.error()));
    for (const std::string& message : messages)
        if (auto sent = (*connection)->send(message); !sent) return sent;  // releases the connection
    private_ws_ = std::move(*connection);
    private_stream_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::kucoin
