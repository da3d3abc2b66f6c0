// The public stream's subscriptions and polling, with the book resynchronisation of its delta
// channels, and the user-data stream: its opening with the futures user id and the signed
// "auth" of each subscription, and its restart.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::gate {
namespace {

constexpr std::string_view public_subscription = R"({"time":{},"channel":"{}","event":"{}","payload":["{}"]})";
constexpr std::string_view ping_request = R"({"time":{},"channel":"{}"})";
// The book channels name their update interval, and on futures the depth too.
constexpr std::string_view spot_book_subscription = R"({"time":{},"channel":"{}","event":"{}","payload":["{}","100ms"]})";
constexpr std::string_view futures_book_subscription =
    R"({"time":{},"channel":"{}","event":"{}","payload":["{}","100ms","20"]})";

// The user-data subscriptions: time, channel, then the user id where the payload names it, the
// key and the signature.
constexpr std::string_view spot_orders_subscription =
    R"({"time":{},"channel":"{}","event":"subscribe","payload":["!all"],"auth":{"method":"api_key","KEY":"{}","SIGN":"{}"}})";
constexpr std::string_view spot_balances_subscription =
    R"({"time":{},"channel":"{}","event":"subscribe","payload":[],"auth":{"method":"api_key","KEY":"{}","SIGN":"{}"}})";
constexpr std::string_view futures_orders_subscription =
    R"({"time":{},"channel":"{}","event":"subscribe","payload":["{}","!all"],"auth":{"method":"api_key","KEY":"{}","SIGN":"{}"}})";
constexpr std::string_view futures_balances_subscription =
    R"({"time":{},"channel":"{}","event":"subscribe","payload":["{}"],"auth":{"method":"api_key","KEY":"{}","SIGN":"{}"}})";

std::string stream_channel(std::string_view spot_channel, bool futures) {
    if (!futures) return std::string(spot_channel);
    return "futures." + std::string(spot_channel.substr(spot_channel.find('.') + 1));
}

}  // namespace

std::string gate_stream_request(StreamOp op, const StreamChannel& channel, int64_t now_seconds) {
    // A request names one market: its payload holds the market's own settings.
    const std::string_view pattern = channel.group == "futures.order_book_update" ? futures_book_subscription
                                     : channel.group == "spot.order_book_update"  ? spot_book_subscription
                                                                                   : public_subscription;
    return fill_stream_template(pattern, {std::to_string(now_seconds), channel.group,
                                          op == StreamOp::Subscribe ? "subscribe" : "unsubscribe", channel.part});
}

std::string gate_stream_ping(bool futures, int64_t now_seconds) {
    return fill_stream_template(ping_request, {std::to_string(now_seconds), futures ? "futures.ping" : "spot.ping"});
}

std::expected<void, model::ExchangeError> GateAdapter::subscribe_public(const model::Symbol& symbol,
                                                                 std::string_view spot_channel) {
    if (auto routed = route_check(); !routed) return routed;
    std::string market = gate_market(symbol);
    auto sent = public_stream_.subscribe(setup_.connector.get(),
                                         StreamChannel{stream_channel(spot_channel, futures()), market, symbol});
    if (!sent) return sent;
    venue_symbols_.add(std::move(market), symbol);
    return {};
}

void GateAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    books_.forget(symbol);
}

std::expected<void, model::ExchangeError> GateAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "spot.trades");
}

std::expected<void, model::ExchangeError> GateAdapter::subscribe_order_book(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, "spot.order_book_update");
    // The channel sends changes, and the whole book only now and then: the first change brings a
    // snapshot along unless a whole book came before it.
    if (sent) books_.subscribed(symbol);
    return sent;
}

std::expected<void, model::ExchangeError> GateAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "spot.tickers");
}

void GateAdapter::take(std::string_view text, std::vector<model::Event>& events, bool carries_books) {
    const SymbolMap& symbols = venue_symbols_.lookup();
    std::vector<model::Event> decoded;
    if (auto hot = gate_scan_hot_message(text, symbols)) {
        decoded.push_back(std::move(*hot));
    } else {
        auto general = gate_decode_message(text, symbols, derivative_feeds_);
        if (!general) {
            // An unreadable message is dropped; a book that may have missed it is out of step
            // until its next snapshot, as after a gap in its ids.
            if (carries_books) books_.refused(gate_refused_book(text, symbols));
            return;
        }
        decoded = std::move(*general);
    }
    for (model::Event& event : decoded) {
        if (auto* delta = std::get_if<model::BookDelta>(&event.value)) {
            books_.deliver(
                std::move(*delta), std::nullopt, public_stream_.generation(),
                [this](const model::Symbol& market) {
                    return gate_order_book(*this, market, book_resync_depth(market_), true);
                },
                events);
        } else if (auto* book = std::get_if<model::OrderBookSnapshot>(&event.value)) {
            // The venue's whole book, sent now and then among the changes: it replaces the book
            // held, in step or not, and the next change follows on from its id.
            books_.stream_snapshot(std::move(*book), public_stream_.generation(), events);
        } else {
            events.push_back(std::move(event));
        }
    }
}

std::vector<model::Event> GateAdapter::poll_events() {
    std::vector<model::Event> events;
    books_.begin_poll();
    public_stream_.drain([&](const std::string& text) { take(text, events); });
    // A book a fault left out of step is fetched afresh at once, whether or not its market moves.
    books_.resync_due(
        public_stream_.generation(),
        [this](const model::Symbol& market) { return gate_order_book(*this, market, book_resync_depth(market_), true); },
        events);
    while (private_connection_) {
        net::WsReceived item = private_connection_->recv();
        if (!item || !item->has_value()) break;
        take(**item, events, false);  // orders and balances: no book to fault
    }
    restart_private(events);
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void GateAdapter::restart_private(std::vector<model::Event>& events) {
    if (!private_stream_active_ || !private_connection_ || private_connection_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    private_connection_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (open_private()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<std::string, model::ExchangeError> GateAdapter::futures_user_id() {
    if (futures_user_id_) return *futures_user_id_;
    static constexpr model::KeptMember user_members[] = {{"user"}};
    static constexpr model::KeptValue user_keep{user_members};
    auto reply = gate_signed_request(*this, net::HttpMethod::Get, "/api/v4/futures/usdt/accounts", "", "", &user_keep);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const model::BufferedValue* user = find_member(*reply, "user");
    if (user == nullptr) return std::unexpected(model::ExchangeError::deserialization("futures account has no user id"));
    futures_user_id_ = user->kind() == model::BufferedValue::Kind::Text ? user->as_text() : compact_json(*user);
    return *futures_user_id_;
}

std::expected<void, model::ExchangeError> GateAdapter::open_private() {
    if (auto routed = route_check(); !routed) return routed;
    std::optional<std::string> user;
    if (futures()) {
        auto id = futures_user_id();
        if (!id) return std::unexpected(std::move(id.error()));
        user = std::move(*id);
    }
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    const std::string time = std::to_string(now_seconds());
    const std::string_view key = credentials_->api_key.view();
    const std::string_view secret = credentials_->api_secret.view();
    const auto message = [&](std::string_view pattern, std::string_view channel) {
        const SecretString signature = gate_signature(secret, "channel=" + std::string(channel) + "&event=subscribe&time=" + time);
        return user ? fill_secret_template(pattern, {time, channel, *user, key, signature.view()})
                    : fill_secret_template(pattern, {time, channel, key, signature.view()});
    };
    const SecretString messages[] = {
        futures() ? message(futures_orders_subscription, "futures.orders")
                  : message(spot_orders_subscription, "spot.orders"),
        futures() ? message(futures_balances_subscription, "futures.balances")
                  : message(spot_balances_subscription, "spot.balances"),
    };

    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(public_stream_.url());
    if (!connection) return std::unexpected(std::move(connection.error()));
    for (const SecretString& text : messages)
        if (auto sent = (*connection)->send(text.view()); !sent) return sent;  // releases the connection
    private_connection_ = std::move(*connection);
    private_stream_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::gate
