// The public stream's subscriptions and polling with the answers to the venue's pings, the
// derivatives and private streams' draining, and the private stream's start with its login.
#include <algorithm>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"

namespace tarvex::exchanges::htx {
namespace {

// Subscribes to market channels, logs in to the private stream and gathers the events of three
// connections. poll_events is the centre: it drains the public, derivatives and private streams in
// that order into one list, answers pings on the way, then restarts a closed private stream and
// lets the public one look after itself. Subscribing also records the venue's text for the symbol
// in venue_symbols_, which the decoders use to find the symbol again.
constexpr std::string_view public_subscription = "{\"sub\":\"{}\",\"id\":\"{}\"}";
constexpr std::string_view public_unsubscription = "{\"unsub\":\"{}\",\"id\":\"{}\"}";
// The three gaps are filled in the order key, timestamp, signature. The linear login keeps the
// same order, so start_private can fill either template from one list.
constexpr std::string_view spot_login =
    "{\"action\":\"req\",\"ch\":\"auth\",\"params\":{\"authType\":\"api\",\"accessKey\":\"{}\",\"signatureMethod\":"
    "\"HmacSHA256\",\"signatureVersion\":\"2.1\",\"timestamp\":\"{}\",\"signature\":\"{}\"}}";
constexpr std::string_view linear_login =
    "{\"op\":\"auth\",\"type\":\"api\",\"AccessKeyId\":\"{}\",\"SignatureMethod\":\"HmacSHA256\",\"SignatureVersion\":"
    "\"2\",\"Timestamp\":\"{}\",\"Signature\":\"{}\"}";
constexpr std::string_view spot_private_subscriptions[] = {"{\"action\":\"sub\",\"ch\":\"orders#*\"}",
                                                           "{\"action\":\"sub\",\"ch\":\"accounts.update#2\"}"};
// Must have as many entries as the spot list: start_private picks between the two arrays in one
// conditional expression, which a range loop can use only while their types, lengths included, are
// the same.
constexpr std::string_view linear_private_subscriptions[] = {
    "{\"op\":\"sub\",\"topic\":\"orders_cross.*\",\"cid\":\"orders\"}",
    "{\"op\":\"sub\",\"topic\":\"accounts_cross.*\",\"cid\":\"accounts\"}"};

}  // namespace

std::expected<void, model::ExchangeError> HtxAdapter::subscribe_public(const model::Symbol& symbol, std::string_view kind) {
    if (auto routed = route_check(); !routed) return routed;
    std::string venue_text = htx_symbol_text(market_, symbol);
    std::string topic;
    // The 8 covers "market." with its seven characters and the one dot before the kind. For
    // "btcusdt" and "depth.step0" the topic becomes "market.btcusdt.depth.step0".
    topic.reserve(venue_text.size() + kind.size() + 8);
    topic.append("market.").append(venue_text).append(".").append(kind);
    auto sent = public_stream_.subscribe(setup_.connector.get(), StreamChannel{venue_text, std::move(topic), symbol});
    if (!sent) return sent;
    // Done only after the subscription was accepted, so a refused one leaves no entry. The text is
    // moved here, its last use; the channel above got a copy.
    venue_symbols_.add(std::move(venue_text), symbol);
    return {};
}

std::string htx_stream_request(StreamOp op, const StreamChannel& channel) {
    return fill_stream_template(op == StreamOp::Subscribe ? public_subscription : public_unsubscription,
                                {channel.part, channel.group});
}

void HtxAdapter::unsubscribe(const model::Symbol& symbol) { public_stream_.unsubscribe(symbol); }

std::expected<void, model::ExchangeError> HtxAdapter::subscribe_trades(const model::Symbol& symbol) {
    return subscribe_public(symbol, "trade.detail");
}

std::expected<void, model::ExchangeError> HtxAdapter::subscribe_order_book(const model::Symbol& symbol) {
    return subscribe_public(symbol, "depth.step0");
}

std::expected<void, model::ExchangeError> HtxAdapter::subscribe_ticker(const model::Symbol& symbol) {
    // The two channels have different shapes, and the decoder has a branch for each: "detail"
    // sends bid and ask as lists, "ticker" as plain fields.
    return subscribe_public(symbol, linear() ? "detail" : "ticker");
}

template <class Take>
void HtxAdapter::drain_other(std::unique_ptr<net::WsConnection>& connection, OutboundQueue& queue, Take&& take) {
    while (connection) {
        net::WsReceived item = connection->recv();
        // Ends the loop both when receiving fails and when nothing is waiting. A closed connection
        // is not handled here; restart_private looks for that later in the poll.
        if (!item || !item->has_value()) break;
        // A text that is no JSON is passed over.
        auto message = htx_read_message(**item);
        if (!message) continue;
        if (auto pong = htx_pong_for_value(*message)) {
            // The answer waits in the queue until the loop is done, and flush_other then sends
            // what has gathered.
            queue.text(std::move(*pong));
            continue;
        }
        take(*message);
    }
    flush_other(connection, queue);
}

void HtxAdapter::flush_other(std::unique_ptr<net::WsConnection>& connection, OutboundQueue& queue) {
    // A refused answer is dropped; the connection has ended, and its owner sees it closed.
    if (connection && !queue.empty()) (void)queue.flush(*connection, setup_.clock());
}

std::vector<model::Event> HtxAdapter::poll_events() {
    std::vector<model::Event> events;
    const SymbolMap& symbols = venue_symbols_.lookup();
    const auto decode = [&](const model::BufferedValue& message) {
        auto decoded = htx_decode_message_value(message, symbols);
        // A message that fails to decode is dropped and polling goes on with the next one.
        if (decoded) std::ranges::move(*decoded, std::back_inserter(events));
    };
    public_stream_.drain([&](const std::string& text) {
        // The quick scan gives none for anything but a plain trade or depth push, pings included,
        // so the text is then parsed in full and checked for a ping before it is decoded.
        if (auto hot = htx_scan_hot_message(text, symbols)) {
            std::ranges::move(*hot, std::back_inserter(events));
            return;
        }
        auto message = htx_read_message(text);
        if (!message) return;
        if (auto pong = htx_pong_for_value(*message)) {
            (void)public_stream_.send(*pong);
            return;
        }
        decode(*message);
    });
    drain_other(derivatives_conn_, derivatives_queue_, [&](const model::BufferedValue& message) {
        std::ranges::move(htx_decode_derivatives_notification(message, symbols, derivatives_watch_),
                          std::back_inserter(events));
    });
    drain_other(private_conn_, private_queue_, [&](const model::BufferedValue& message) {
        if (linear()) std::ranges::move(htx_decode_swap_notification(message), std::back_inserter(events));
        else decode(message);
    });
    // Comes after the drain, so the last messages of a closed connection stand in the list before
    // its Disconnected event.
    restart_private(events);
    public_stream_.supervise(setup_.connector.get(), events);
    return events;
}

void HtxAdapter::restart_private(std::vector<model::Event>& events) {
    if (!private_active_ || !private_conn_ || private_conn_->is_open()) return;
    events.push_back(model::Event{model::Event::Disconnected{}});
    // Reset before the new start, so that a failed start leaves no connection and the check at the
    // top returns early on the next poll.
    private_conn_.reset();
    // A failure leaves the stream absent for good: later polls do not touch it again.
    if (start_private()) events.push_back(model::Event{model::Event::Reconnected{}});
}

std::expected<void, model::ExchangeError> HtxAdapter::start_private() {
    if (auto routed = route_check(); !routed) return routed;
    if (!credentials_) return std::unexpected(model::ExchangeError::invalid_credentials("user-data stream requires credentials"));
    const bool spot = !linear();
    // One timestamp serves both the signed query and the login text. Taking the time twice could
    // give two values, and the signature would not match.
    const std::string timestamp = htx_signature_timestamp(now_ms());
    const std::string_view key = credentials_->api_key.view();
    const std::string query =
        spot ? htx_query_text({{"accessKey", key}, {"signatureMethod", "HmacSHA256"}, {"signatureVersion", "2.1"},
                               {"timestamp", timestamp}})
             : htx_query_text({{"AccessKeyId", key}, {"SignatureMethod", "HmacSHA256"}, {"SignatureVersion", "2"},
                               {"Timestamp", timestamp}});
    // The path is part of what is signed, so it has to follow the market just as the query's names
    // and version do.
    const SecretString signature = htx_signature(credentials_->api_secret, "GET", sign_host_,
                                                 spot ? "/ws/v2" : "/linear-swap-notification", query);
    const SecretString login = fill_secret_template(spot ? spot_login : linear_login, {key, timestamp, signature.view()});

    if (!setup_.connector) return std::unexpected(model::ExchangeError::not_connected());
    auto connection = setup_.connector->connect(private_url_);
    if (!connection) return std::unexpected(std::move(connection.error()));
    // The subscriptions follow the login at once, without waiting for the login's reply, all
    // through the new connection's queue (which wipes each text once sent); a failed send
    // releases the new connection with `connection`.
    private_queue_.reset();
    private_queue_.text(std::string(login.view()));
    for (std::string_view subscription : spot ? spot_private_subscriptions : linear_private_subscriptions)
        private_queue_.text(std::string(subscription));
    if (auto sent = private_queue_.flush(**connection, setup_.clock()); !sent) {
        private_queue_.reset();
        return std::unexpected(std::move(sent.error()));
    }
    // The members change only after the login and subscriptions were sent, so a failed start never
    // leaves a half-opened connection for poll_events to drain.
    private_conn_ = std::move(*connection);
    private_active_ = true;
    return {};
}

}  // namespace tarvex::exchanges::htx
