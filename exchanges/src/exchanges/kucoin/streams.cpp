// The public stream's subscriptions and polling, with the book resynchronisation of its level2
// changes, and the private stream's opening from a bullet-private token.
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
};
constexpr model::RecordSpec<BulletServer> bullet_server{"struct BulletServer", "struct BulletServer with 1 element",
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

}  // namespace

model::JsonResult<std::vector<BulletServer>> read_bullet_servers(BufferedValue&& value) {
    return read_value_records(std::move(value), bullet_server);
}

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
        if (!*decoded) return;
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
