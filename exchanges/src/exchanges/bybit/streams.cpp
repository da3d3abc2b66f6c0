// The public stream's subscriptions and polling (with the resubscription of a book out of step),
// and the private stream once it exists.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::bybit {
namespace {

constexpr std::string_view book_topic_prefix = "orderbook.50.";
constexpr std::string_view login_template = "{\"op\":\"auth\",\"args\":[\"{}\",{},\"{}\"]}";
constexpr std::string_view private_subscription = "{\"op\":\"subscribe\",\"args\":[\"order\",\"wallet\"]}";

}  // namespace

std::string bybit_stream_request(StreamOp op, std::span<const StreamChannel> channels) {
    // The topics hold the caller's market texts: they are written as JSON string content.
    return join_stream_parts(op == StreamOp::Subscribe ? R"({"op":"subscribe","args":[)" : R"({"op":"unsubscribe","args":[)",
                             channels, ",", "]}", PartForm::Quoted);
}

StreamChannel bybit_channel(const model::Symbol& symbol, std::string_view topic_prefix) {
    return StreamChannel{{}, std::string(topic_prefix) + symbol.base + symbol.quote, symbol};
}

std::expected<void, model::ExchangeError> BybitAdapter::subscribe_public(const model::Symbol& symbol,
                                                                  std::string_view topic_prefix) {
    if (auto routed = route_check(); !routed) return routed;
    auto sent = public_stream_.subscribe(setup_.connector.get(), bybit_channel(symbol, topic_prefix));
    if (sent) symbols_.add(symbol.base + symbol.quote, symbol);
    return sent;
}

void BybitAdapter::unsubscribe(const model::Symbol& symbol) {
    public_stream_.unsubscribe(symbol);
    books_.forget(symbol);
}

std::expected<void, model::ExchangeError> BybitAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "publicTrade.");
}

std::expected<void, model::ExchangeError> BybitAdapter::subscribe_order_book(const model::Symbol& symbol) {
    auto sent = subscribe_public(symbol, book_topic_prefix);
    if (sent) books_.subscribed(symbol);
    return sent;
}

std::expected<void, model::ExchangeError> BybitAdapter::subscribe_ticker(const model::Symbol& symbol) {
    return subscribe_public(symbol, "tickers.");
}

void BybitAdapter::take_public(std::string_view text, const SymbolMap& symbols, std::vector<model::Event>& events) {
    const size_t first = events.size();
    if (!bybit_take_public_message(text, symbols, derivatives_watch_, tickers_, events))
        books_.refused(bybit_refused_book(text, symbols));
    // A delta of a book that missed a change would be laid on a book that is no longer the venue's.
    size_t kept = first;
    for (size_t i = first; i < events.size(); ++i) {
        if (!books_.admit(events[i])) continue;
        if (kept != i) events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
}

// The venue answers a book subscription with a snapshot, also on a connection that had it before.
bool BybitAdapter::resubscribe_book(const model::Symbol& symbol) {
    return public_stream_.resubscribe(bybit_channel(symbol, book_topic_prefix));
}

std::vector<model::Event> BybitAdapter::poll_events() {
    std::vector<model::Event> events;
    books_.begin_poll(public_stream_.generation());
    const SymbolMap& symbols = symbols_.lookup();
    // What is drained comes from the current connection; tickers kept from an earlier one go.
    tickers_.follow(public_stream_.generation());
    public_stream_.drain([&](const std::string& text) { take_public(text, symbols, events); });
    while (private_conn_) {
        net::WsReceived item = private_conn_->recv();
        if (!item || !item->has_value()) break;
        if (auto decoded = bybit_decode_message(**item, symbols)) {
            for (model::Event& event : *decoded) events.push_back(std::move(event));
        }
    }
    reopen_private(events);
    // A request the venue left unanswered: a new connection brings every book afresh.
    if (books_.resync_due([&](const model::Symbol& symbol) { return resubscribe_book(symbol); }))
        public_stream_.restart();
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void BybitAdapter::reopen_private(std::vector<model::Event>& events) {
    if (!private_conn_ || !private_active_ || private_conn_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    private_conn_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (open_private()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> BybitAdapter::open_private() {
    if (auto routed = route_check(); !routed) return routed;
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    const auto window = static_cast<int64_t>(recv_window_ms_);
    const int64_t expiry = now_ms() + (window < 0 ? int64_t{5000} : window);
    const std::string expiry_text = std::to_string(expiry);
    const SecretString signature = bybit_signature(credentials_->api_secret, "GET/realtime" + expiry_text);
    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    // The key is written as JSON string content, so it cannot rewrite the login around it.
    const SecretString login =
        fill_secret_template(login_template, {credentials_->api_key.view(), expiry_text, signature.view()});
    if (auto sent = (*connection)->send(login.view()); !sent) return sent;
    if (auto subscribed = (*connection)->send(private_subscription); !subscribed) return subscribed;
    private_conn_ = std::move(*connection);
    private_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::bybit
